// The section index: an extension of the package format that the builder writes so that the
// runtime finds its sections without scanning the file and can check it for damage.
//
// A package with an index is a plain package (program image, then sections one after the
// other, each read the same by a scanning reader) with two additions, neither holding a
// marker word:
//   - the mark, 20 bytes in the reserved words of the image's DOS header (file offset 0x28,
//     zero in a linker's output): "TSX1" and 16 upper-case hex digits, the file offset of
//     the directory;
//   - the directory, directly after the last section, in upper-case hex text:
//       "TSDX", section count (8 digits), image end = offset of the first section (16),
//       CRC-32C of the image (8; its PE checksum and certificate-table entry counted as zero,
//       the two fields a code-signing tool changes),
//       per section in file order: name length (4), data length (16), CRC-32C of the whole
//       section from its start word to its trailing name (8),
//       CRC-32C of the directory so far (8).
// Sections lie one after the other from the image end up to the directory, so their offsets
// follow from the lengths. Bytes after the directory (a signature) are not part of the package.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace section_index {

constexpr size_t kMarkOffset = 0x28;
constexpr size_t kMarkSize = 20;
constexpr size_t kHeaderSize = 0x40;  // the DOS header the mark lives in
constexpr size_t kDirectoryHeadSize = 4 + 8 + 16 + 8;
constexpr size_t kEntrySize = 4 + 16 + 8;
constexpr size_t kDirectoryTailSize = 8;

struct TIndexedSection {
    uint64_t offset = 0;  // of the start word
    uint32_t nameLength = 0;
    uint64_t dataLength = 0;
    uint32_t crc = 0;

    uint64_t DataOffset() const { return offset + 4 + nameLength + 1; }
    uint64_t End() const { return DataOffset() + dataLength + 4 + nameLength; }
};

struct TSectionIndex {
    uint64_t imageEnd = 0;
    uint32_t imageCrc = 0;
    uint64_t directoryOffset = 0;
    uint64_t directoryEnd = 0;
    std::vector<TIndexedSection> sections;
};

enum class TIndexState {
    Absent,   // no mark: a plain package
    Present,  // mark and directory agree with the bytes they describe
    Damaged,  // a mark whose directory is missing, cut off or inconsistent
};

struct TIndexReading {
    TIndexState state = TIndexState::Absent;
    TSectionIndex index;
    std::string problem;  // what is wrong, when Damaged
};

// Reads the mark and the directory and checks the layout they describe: lengths within the
// file, sections back to back, marker words, terminators and repeated names where the
// directory puts them, names within the name bound. Digests are not computed here. Work is
// bounded by the directory's size and the names' lengths.
TIndexReading ReadSectionIndex(std::string_view package);

// CRC-32C of a program image with its PE checksum and certificate-table entry taken as zero.
uint32_t ImageCrc(std::string_view image);

// Writing: the image must hold the whole DOS header.
bool HasRoomForMark(std::string_view image);
void StampMark(std::string& package, uint64_t directoryOffset);
std::string EncodeDirectory(const TSectionIndex& index);

}  // namespace section_index
