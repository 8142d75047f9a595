// The parts of a Windows program file (PE image) the builder edits or inspects: the section
// table, the resource and certificate directories, and the room left in the headers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder/BuildError.h"

TS_DECLARE_EXCEPTION(ENotAProgram, EBuildError);

struct PeSection {
    std::string name;
    uint32_t virtualSize = 0, virtualAddress = 0;
    uint32_t rawSize = 0, rawOffset = 0;
    uint32_t characteristics = 0;
    size_t headerOffset = 0;  // where its 40-byte entry lies in the file
};

// The whereabouts of one data directory entry: an RVA (a file offset for the certificate table).
struct PeDirectory {
    uint32_t address = 0, size = 0;
    size_t entryOffset = 0;  // where the entry lies in the file
};

struct PeLayout {
    size_t peOffset = 0;              // "PE\0\0"
    size_t optionalOffset = 0;        // optional header
    bool pe32Plus = false;
    uint32_t sectionAlignment = 0, fileAlignment = 0;
    uint32_t sizeOfHeaders = 0;
    size_t sizeOfImageOffset = 0, checksumOffset = 0;
    size_t sectionCountOffset = 0;
    size_t sectionTableOffset = 0;
    std::vector<PeSection> sections;
    PeDirectory resources, certificates, relocations;
    uint64_t endOfSections = 0;  // file offset just past the last section's raw data

    // The section holding rva, or nullptr.
    const PeSection* SectionAt(uint32_t rva) const;
    // File offset of rva; throws ENotAProgram when no section holds it.
    size_t FileOffset(uint32_t rva) const;
};

// Reads the layout; throws ENotAProgram (saying what is wrong) when the bytes are not a PE image.
PeLayout ReadPeLayout(const std::string& image);
bool IsPeImage(const std::string& image);

// Little-endian fields.
uint16_t Get16(const std::string& bytes, size_t at);
uint32_t Get32(const std::string& bytes, size_t at);
void Put16(std::string& bytes, size_t at, uint16_t value);
void Put32(std::string& bytes, size_t at, uint32_t value);
void Append16(std::string& bytes, uint16_t value);
void Append32(std::string& bytes, uint32_t value);
