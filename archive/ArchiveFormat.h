// On-disk layout of an archive: a 21-byte archive header, then member entries back to back,
// each a 25-byte member header, the name and the stored data. Integers are little-endian.
#pragma once
#include <cstdint>
#include <string>

// A member's method number, as its header holds it. The identifier of each, and the codec
// that expands it, are the method table's (archive/Methods.h).
enum class TMethod : uint8_t { Stored = 0, Rle = 1, Lzh = 2, Custom = 3 };

namespace archive_format {

constexpr char kMagic[5] = {0x53, 0x50, 0x49, 0x53, 0x1A};
constexpr int kArchiveHeaderSize = 21;
constexpr int kMemberHeaderSize = 25;
constexpr uint8_t kSingleArchiveType = 1;


struct ArchiveHeader {
    char magic[5];
    char compressId[3];
    int32_t totalSize;
    uint8_t archiveType;
    // 8 reserved bytes follow
};

// The lock word of an encrypted member (crypto/ChunkFormat.h), which says so in the archive
// itself: negative, so a reader that knows nothing of encryption takes the member for unlocked
// and fails its checksum (an encrypted member keeps none).
constexpr int32_t kEncryptedLockWord = static_cast<int32_t>(0x80434E45);  // "ENC" and 0x80

struct MemberHeader {
    int16_t nameLength;
    uint32_t fileDate;  // MS-DOS packed local date and time
    int16_t attributes;
    int32_t expandedSize;
    int32_t storedSize;
    uint8_t method;
    uint32_t checksum;
    int32_t lockWord;  // locked when greater than zero
};

inline uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

ArchiveHeader DecodeArchiveHeader(const unsigned char (&raw)[kArchiveHeaderSize]);
MemberHeader DecodeMemberHeader(const unsigned char (&raw)[kMemberHeaderSize]);
std::string EncodeArchiveHeader(const std::string& compressId, int32_t totalSize, uint8_t archiveType);
std::string EncodeMemberHeader(const MemberHeader& header);

// The byte sum of the expanded data, modulo 2^32.
uint32_t ByteSum(const std::string& data);

}  // namespace archive_format
