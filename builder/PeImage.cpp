/*
 * Turns the bytes of a PE image into a PeLayout of file offsets and header values, and holds the
 * little-endian accessors shared with the resource code. ReadPeLayout walks the file from the DOS
 * header through the PE and optional headers to the section table, checking that each part lies in
 * the file before reading it. The first check that fails throws ENotAProgram, which IsPeImage
 * turns into false. SectionAt and FileOffset then translate memory addresses with the finished
 * layout. The accessors check no bounds, so callers must have made sure of the range.
 */
#include "builder/PeImage.h"

#include <algorithm>

namespace {

constexpr size_t kSectionEntrySize = 40;
constexpr int kResourceDirectory = 2;
constexpr int kCertificateDirectory = 4;
constexpr int kRelocationDirectory = 5;
constexpr uint64_t kLargestImage = 0x80000000u;

// Subtracts because at + count could wrap around; the first test keeps the difference from going
// below zero. In a 100-byte image, at = 90 passes with count = 10 and throws with 11.
void Need(const std::string& image, size_t at, size_t count, const char* what) {
    if (at > image.size() || count > image.size() - at)
        throw ENotAProgram(std::string("not a Windows program: the file ends inside its ") + what);
}

}  // namespace

uint16_t Get16(const std::string& b, size_t at) {
    // A plain char may be signed, so without the uint8_t casts a low byte of 0x80 would turn
    // negative and set the whole high byte. The bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16; }
void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
    Put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
void Append16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
void Append32(std::string& b, uint32_t v) {
    Append16(b, static_cast<uint16_t>(v & 0xFFFF));
    Append16(b, static_cast<uint16_t>(v >> 16));
}

const PeSection* PeLayout::SectionAt(uint32_t rva) const {
    for (const PeSection& s : sections) {
        const uint32_t extent = s.virtualSize ? s.virtualSize : s.rawSize;
        // Comparing distances avoids a sum that could pass 32 bits. A section at 0x1000 with
        // extent 0x200 holds 0x1000 to 0x11FF.
        if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) return &s;
    }
    return nullptr;
}

size_t PeLayout::FileOffset(uint32_t rva) const {
    const PeSection* s = SectionAt(rva);
    // A section may be larger in memory than in the file, and an address in that tail has no byte
    // to point at. With virtualAddress 0x1000, rawOffset 0x400 and rawSize 0x200, 0x1010 gives
    // 0x410 while 0x1200 throws.
    if (!s || rva - s->virtualAddress >= s->rawSize)
        throw ENotAProgram("not a Windows program: address " + std::to_string(rva) + " lies in no section's data");
    return s->rawOffset + (rva - s->virtualAddress);
}

PeLayout ReadPeLayout(const std::string& image) {
    PeLayout pe;
    if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z')
        throw ENotAProgram("not a Windows program: it does not start with MZ");
    Need(image, 0, 64, "DOS header");
    pe.peOffset = Get32(image, 60);
    Need(image, pe.peOffset, 24, "PE header");
    if (image.compare(pe.peOffset, 4, std::string("PE\0\0", 4)) != 0)
        throw ENotAProgram("not a Windows program: no PE signature where the DOS header points");
    const size_t fileHeader = pe.peOffset + 4;
    pe.sectionCountOffset = fileHeader + 2;
    const uint16_t sectionCount = Get16(image, pe.sectionCountOffset);
    const uint16_t optionalSize = Get16(image, fileHeader + 16);
    pe.optionalOffset = fileHeader + 20;
    Need(image, pe.optionalOffset, optionalSize, "optional header");
    if (optionalSize < 2) throw ENotAProgram("not a Windows program: no optional header");
    const uint16_t magic = Get16(image, pe.optionalOffset);
    if (magic != 0x10B && magic != 0x20B) throw ENotAProgram("not a Windows program: unknown optional header kind");
    pe.pe32Plus = magic == 0x20B;
    // PE32+ widens four stack and heap sizes from 4 to 8 bytes, hence the 16 bytes between the two
    // offsets. The fields read below, at 32 to 64, lie ahead of those and have the same place in
    // both kinds.
    const size_t directoryCountOffset = pe.optionalOffset + (pe.pe32Plus ? 108 : 92);
    if (optionalSize < directoryCountOffset + 4 - pe.optionalOffset)
        throw ENotAProgram("not a Windows program: optional header too short");
    pe.sectionAlignment = Get32(image, pe.optionalOffset + 32);
    pe.fileAlignment = Get32(image, pe.optionalOffset + 36);
    pe.sizeOfImageOffset = pe.optionalOffset + 56;
    pe.sizeOfHeaders = Get32(image, pe.optionalOffset + 60);
    pe.checksumOffset = pe.optionalOffset + 64;
    if (pe.sizeOfHeaders > image.size()) throw ENotAProgram("not a Windows program: its headers are larger than the file");
    // A power of two has one bit set, so v & (v - 1) is zero: 0x200 passes, 0x300 leaves 0x200.
    // Zero would pass too and is ruled out first, because the alignments later serve as divisors.
    if (pe.fileAlignment == 0 || pe.sectionAlignment == 0 || (pe.fileAlignment & (pe.fileAlignment - 1)) ||
        (pe.sectionAlignment & (pe.sectionAlignment - 1)))
        throw ENotAProgram("not a Windows program: alignments are not powers of two");
    const uint32_t directoryCount = Get32(image, directoryCountOffset);
    const size_t directories = directoryCountOffset + 4;
    auto directory = [&](int index) {
        PeDirectory d;
        d.entryOffset = directories + 8 * static_cast<size_t>(index);
        // An entry beyond the declared count or the optional header keeps address and size zero,
        // which readers take as absent.
        if (static_cast<uint32_t>(index) < directoryCount && d.entryOffset + 8 <= pe.optionalOffset + optionalSize) {
            d.address = Get32(image, d.entryOffset);
            d.size = Get32(image, d.entryOffset + 4);
        }
        return d;
    };
    pe.resources = directory(kResourceDirectory);
    pe.certificates = directory(kCertificateDirectory);
    pe.relocations = directory(kRelocationDirectory);
    // At least five directories are required, because a rewrite clears the certificate entry
    // without asking again whether it exists.
    if (directoryCount <= kCertificateDirectory) throw ENotAProgram("not a Windows program: too few data directories");

    pe.sectionTableOffset = pe.optionalOffset + optionalSize;
    Need(image, pe.sectionTableOffset, kSectionEntrySize * sectionCount, "section table");
    // The loader maps only the first SizeOfHeaders bytes as headers, and a rewrite keeps no
    // more of the file than the headers and the sections' data.
    if (pe.sectionTableOffset + kSectionEntrySize * sectionCount > pe.sizeOfHeaders)
        throw ENotAProgram("not a Windows program: its headers run past the size they declare");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const size_t at = pe.sectionTableOffset + kSectionEntrySize * i;
        PeSection s;
        s.name = image.substr(at, 8);
        s.name.resize(s.name.find('\0') == std::string::npos ? 8 : s.name.find('\0'));
        s.virtualSize = Get32(image, at + 8);
        s.virtualAddress = Get32(image, at + 12);
        s.rawSize = Get32(image, at + 16);
        s.rawOffset = Get32(image, at + 20);
        s.characteristics = Get32(image, at + 36);
        s.headerOffset = at;
        Need(image, s.rawOffset, s.rawSize, "sections");
        if (static_cast<uint64_t>(s.virtualAddress) + std::max(s.virtualSize, s.rawSize) > kLargestImage)
            throw ENotAProgram("not a Windows program: a section lies beyond 2 GB");
        pe.endOfSections = std::max<uint64_t>(pe.endOfSections, static_cast<uint64_t>(s.rawOffset) + s.rawSize);
        pe.sections.push_back(s);
    }
    // Keeps the headers whole when a rewrite cuts the file at endOfSections, even if no section
    // has data.
    pe.endOfSections = std::max<uint64_t>(pe.endOfSections, pe.sizeOfHeaders);
    return pe;
}

bool IsPeImage(const std::string& image) {
    try {
        ReadPeLayout(image);
        return true;
    } catch (const ENotAProgram&) {
        return false;
    }
}
