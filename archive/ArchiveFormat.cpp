/*
 * Translates archive and member headers between their packed bytes and structs, field by field at
 * fixed offsets, so struct padding and alignment play no part. The encoders must write fields in
 * the order the decoders read them.
 */
#include "archive/ArchiveFormat.h"

#include <cstring>

namespace archive_format {

ArchiveHeader DecodeArchiveHeader(const unsigned char (&raw)[kArchiveHeaderSize]) {
    ArchiveHeader h;
    std::memcpy(h.magic, raw, 5);
    std::memcpy(h.compressId, raw + 5, 3);
    h.totalSize = static_cast<int32_t>(GetU32(raw + 8));
    h.archiveType = raw[12];
    return h;
}

MemberHeader DecodeMemberHeader(const unsigned char (&raw)[kMemberHeaderSize]) {
    MemberHeader h;
    // Sign matters here: 0xFFFF becomes -1, which ReadMemberHeader rejects.
    h.nameLength = static_cast<int16_t>(GetU16(raw));
    h.fileDate = GetU32(raw + 2);
    h.attributes = static_cast<int16_t>(GetU16(raw + 6));
    h.expandedSize = static_cast<int32_t>(GetU32(raw + 8));
    h.storedSize = static_cast<int32_t>(GetU32(raw + 12));
    h.method = raw[16];
    h.checksum = GetU32(raw + 17);
    h.lockWord = static_cast<int32_t>(GetU32(raw + 21));
    return h;
}

std::string EncodeArchiveHeader(const std::string& compressId, int32_t totalSize, uint8_t archiveType) {
    std::string out(kMagic, 5);
    std::string id = compressId.substr(0, 3);
    // Pads a short identifier with spaces, "AB" to "AB ", so later fields keep their offsets.
    id.resize(3, ' ');
    out += id;
    PutU32(out, static_cast<uint32_t>(totalSize));
    out += static_cast<char>(archiveType);
    // The reserved bytes complete the header: 5 + 3 + 4 + 1 + 8 = 21.
    out.append(8, '\0');
    return out;
}

std::string EncodeMemberHeader(const MemberHeader& h) {
    std::string out;
    PutU16(out, static_cast<uint16_t>(h.nameLength));
    PutU32(out, h.fileDate);
    PutU16(out, static_cast<uint16_t>(h.attributes));
    PutU32(out, static_cast<uint32_t>(h.expandedSize));
    PutU32(out, static_cast<uint32_t>(h.storedSize));
    out += static_cast<char>(h.method);
    PutU32(out, h.checksum);
    PutU32(out, static_cast<uint32_t>(h.lockWord));
    return out;
}

uint32_t ByteSum(const std::string& data) {
    uint32_t sum = 0;
    // Read as unsigned, so a byte 0xFF adds 255 rather than -1.
    for (unsigned char c : data) sum += c;
    return sum;
}

}  // namespace archive_format
