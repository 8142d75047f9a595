/*
 * Turns a package's section list into a checksummed text directory and reads it back, finding
 * sections by adding up lengths. The mark in the DOS header leads to the directory, and the image
 * digest covers the mark's bytes, so a digest taken before stamping differs from one taken after.
 * Reading goes from mark to directory to sections, each step checking the bounds the next relies
 * on. Only the directory's own checksum is compared here.
 */
#include "payload/SectionIndex.h"

#include <cstring>

#include "payload/Crc32c.h"
#include "payload/SectionMarkers.h"

namespace section_index {

namespace {

const char kMarkMagic[] = "TSX1";
const char kDirectoryMagic[] = "TSDX";
const char kHexDigits[] = "0123456789ABCDEF";

// Fixed-width upper-case hex: never a marker word, and readable in a hex editor.
void PutHex(std::string& out, uint64_t value, int digits) {
    // Digits beyond the given width are dropped, so the value must fit: 0x1AB in 4 digits goes
    // through shifts 12, 8, 4 and 0 and gives "01AB".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 15];
}

// The caller must make sure that all the digits lie inside the text. Lower-case digits are
// refused, as PutHex does not write them, and 16 digits just fill the 64 bits.
bool GetHex(std::string_view text, size_t at, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[at + static_cast<size_t>(i)];
        const int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) return false;
        value = (value << 4) | static_cast<uint64_t>(v);
    }
    return true;
}

uint32_t ReadLe32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TIndexReading Damaged(std::string problem) {
    TIndexReading reading;
    reading.state = TIndexState::Damaged;
    reading.problem = std::move(problem);
    return reading;
}

std::string At(uint64_t offset) { return "at offset " + std::to_string(offset); }

// Checks that the section the directory describes is there, as a scanning reader would see it.
bool SectionIsInPlace(std::string_view b, const TIndexedSection& s) {
    // No bounds are checked here: the caller has already made sure that the lengths fit. A
    // terminator inside the name is refused because a scanning reader would end the name there.
    const std::string_view name = b.substr(s.offset + 4, s.nameLength);
    const uint64_t dataEnd = s.DataOffset() + s.dataLength;
    return b.compare(s.offset, 4, StartMarker()) == 0 && name.find(kSectionNameTerminator) == std::string_view::npos &&
           b[s.offset + 4 + s.nameLength] == kSectionNameTerminator && b.compare(dataEnd, 4, EndMarker()) == 0 &&
           b.compare(dataEnd + 4, s.nameLength, name) == 0;
}

}  // namespace

bool HasRoomForMark(std::string_view image) { return image.size() >= kHeaderSize; }

void StampMark(std::string& package, uint64_t directoryOffset) {
    std::string mark = kMarkMagic;
    // The 20 bytes end at 0x3C, just before the PE header offset that ImageCrc reads. Replacing as
    // many bytes as are written keeps every later offset unchanged.
    PutHex(mark, directoryOffset, 16);
    package.replace(kMarkOffset, kMarkSize, mark);
}

uint32_t ImageCrc(std::string_view image) {
    // The fields a code-signing tool rewrites, when the image is a PE file.
    size_t skip[2][2] = {{0, 0}, {0, 0}};  // offset, length
    if (image.size() >= kHeaderSize) {
        const size_t pe = ReadLe32(image, 0x3C);
        const size_t optional = pe + 24;
        if (pe <= image.size() - 26 && image.compare(pe, 4, std::string_view("PE\0\0", 4)) == 0) {
            const unsigned magic = static_cast<unsigned char>(image[optional]) |
                                   static_cast<unsigned>(static_cast<unsigned char>(image[optional + 1])) << 8;
            // With the PE header at 0x80 the optional header starts at 0x98. In a PE32+ image
            // (0x20B) the checksum is then at 0xD8 and the certificate entry at 0x108 + 32 =
            // 0x128.
            const size_t directories = magic == 0x20B ? optional + 112 : optional + 96;
            if (magic == 0x10B || magic == 0x20B) {
                skip[0][0] = optional + 64, skip[0][1] = 4;          // CheckSum
                skip[1][0] = directories + 4 * 8, skip[1][1] = 8;    // certificate table
            }
        }
    }
    static const char zeros[8] = {};
    uint32_t crc = 0;
    size_t at = 0;
    for (const auto& field : skip) {
        // The fields stand in ascending order, so the gap before each cannot go negative. A field
        // not wholly inside the image is hashed as ordinary bytes.
        if (field[1] == 0 || field[0] + field[1] > image.size()) continue;
        crc = Crc32c(crc, image.data() + at, field[0] - at);
        crc = Crc32c(crc, zeros, field[1]);
        at = field[0] + field[1];
    }
    return Crc32c(crc, image.data() + at, image.size() - at);
}

std::string EncodeDirectory(const TSectionIndex& index) {
    std::string d = kDirectoryMagic;
    PutHex(d, index.sections.size(), 8);
    PutHex(d, index.imageEnd, 16);
    PutHex(d, index.imageCrc, 8);
    for (const TIndexedSection& s : index.sections) {
        PutHex(d, s.nameLength, 4);
        PutHex(d, s.dataLength, 16);
        PutHex(d, s.crc, 8);
    }
    PutHex(d, Crc32c(0, d.data(), d.size()), 8);
    return d;
}

TIndexReading ReadSectionIndex(std::string_view b) {
    if (b.size() < kHeaderSize) return TIndexReading();
    TIndexReading reading;
    TSectionIndex& index = reading.index;
    const bool hexOffset = GetHex(b, kMarkOffset + 4, 16, index.directoryOffset);
    if (b.compare(kMarkOffset, 4, kMarkMagic) != 0) {
        // A linker leaves these bytes zero: an offset that leads to a directory means the
        // mark's own first bytes were damaged.
        const bool leadsToDirectory = hexOffset && index.directoryOffset <= b.size() - 4 &&
                                      b.compare(index.directoryOffset, 4, kDirectoryMagic) == 0;
        return leadsToDirectory ? Damaged("the package mark is damaged") : TIndexReading();
    }
    if (!hexOffset) return Damaged("the package mark is damaged");
    const uint64_t size = b.size();
    // Comparing the offset first keeps the subtraction from wrapping. The 44 bytes required here
    // cover the fixed-position reads of the directory head below.
    if (index.directoryOffset > size || size - index.directoryOffset < kDirectoryHeadSize + kDirectoryTailSize)
        return Damaged("the package is incomplete: it ends before its directory (" + std::to_string(size) +
                       " bytes, the directory starts " + At(index.directoryOffset) + ")");
    const std::string_view d = b.substr(index.directoryOffset);
    uint64_t count = 0, imageCrc = 0;
    if (d.compare(0, 4, kDirectoryMagic) != 0 || !GetHex(d, 4, 8, count) || !GetHex(d, 12, 16, index.imageEnd) ||
        !GetHex(d, 28, 8, imageCrc))
        return Damaged("the package directory is damaged");
    index.imageCrc = static_cast<uint32_t>(imageCrc);
    const uint64_t length = kDirectoryHeadSize + count * kEntrySize + kDirectoryTailSize;
    // The count has at most 8 hex digits, so the length cannot overflow; two sections give 36 + 56
    // + 8 = 100. Bounding the count by the file also limits what the reserve below can ask for.
    if (count > (size - index.directoryOffset) / kEntrySize || length > d.size())
        return Damaged("the package is incomplete: its directory is cut off");
    index.directoryEnd = index.directoryOffset + length;
    uint64_t crc = 0;
    if (!GetHex(d, length - kDirectoryTailSize, 8, crc) ||
        Crc32c(0, d.data(), length - kDirectoryTailSize) != static_cast<uint32_t>(crc))
        return Damaged("the package directory does not match its checksum");
    if (index.imageEnd < kHeaderSize || index.imageEnd > index.directoryOffset)
        return Damaged("the package directory puts the image end " + At(index.imageEnd));
    index.sections.reserve(static_cast<size_t>(count));
    uint64_t at = index.imageEnd;
    for (uint64_t n = 0; n < count; ++n) {
        const size_t e = kDirectoryHeadSize + static_cast<size_t>(n) * kEntrySize;
        TIndexedSection s;
        uint64_t nameLength = 0, sectionCrc = 0;
        if (!GetHex(d, e, 4, nameLength) || !GetHex(d, e + 4, 16, s.dataLength) || !GetHex(d, e + 20, 8, sectionCrc))
            return Damaged("the package directory is damaged");
        s.offset = at;
        s.nameLength = static_cast<uint32_t>(nameLength);
        s.crc = static_cast<uint32_t>(sectionCrc);
        const uint64_t room = index.directoryOffset - at;
        // Besides its data a section takes two 4-byte words, the terminator and the name twice: an
        // 8-byte name with 100 data bytes needs 25 + 100 = 125. The data length is compared with
        // the room left, not added, because a 64-bit value could wrap. The layout check comes last
        // since it reads at these offsets.
        if (nameLength > kMaxSectionNameLength || 2 * nameLength + 9 > room || s.dataLength > room - 2 * nameLength - 9 ||
            !SectionIsInPlace(b, s))
            return Damaged("section " + std::to_string(n + 1) + " is not where the package directory puts it (" +
                           At(at) + ")");
        at = s.End();
        index.sections.push_back(s);
    }
    // With no sections listed, the image must end exactly where the directory starts.
    if (at != index.directoryOffset) return Damaged("the package holds bytes its directory does not list " + At(at));
    reading.state = TIndexState::Present;
    return reading;
}

}  // namespace section_index
