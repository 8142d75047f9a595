// The program's own executable file as a container of named payload sections.
//
// A package is the program image followed by sections laid out as
//   start word, name, 0xB6, data, end word, name
// with no index or length anywhere: sections are found by scanning for the marker words.
// The words must never occur in our own image, so this unit keeps them only in lower case
// and upper-cases them at run time (see StartMarker/EndMarker).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr char kSectionNameTerminator = '\xB6';

// The marker words as they appear in a package, built at run time from lower-case text.
const std::string& StartMarker();
const std::string& EndMarker();

// A byte image read as a section container. Marker positions are indexed once, on first
// use, in one pass; every answer is the one a fresh scan from the start would give.
class TSectionImage {
public:
    TSectionImage() = default;
    explicit TSectionImage(std::string bytes) : bytes_(std::move(bytes)) {}

    void Assign(std::string bytes);
    std::string Release();  // hands the bytes back and leaves the image empty
    const std::string& Bytes() const { return bytes_; }
    bool Empty() const { return bytes_.empty(); }

    // Start words whose first byte lies before the last 10 bytes.
    int32_t SectionCount() const;
    // Name of the n-th counted section (1-based); empty when n is out of range. A start word
    // with no terminator after it has an empty name.
    std::string SectionName(int32_t n) const;
    // Data of the first section with exactly this name; empty when missing or not closed.
    std::string ReadSection(const std::string& name) const;

private:
    void BuildIndex() const;
    void BuildNameEnds() const;

    std::string bytes_;
    mutable bool indexed_ = false;
    mutable bool namesIndexed_ = false;
    mutable std::vector<size_t> starts_;    // every start word, in buffer order
    mutable std::vector<size_t> ends_;      // every end word, in buffer order
    mutable size_t counted_ = 0;            // leading entries of starts_ that count
    mutable std::vector<size_t> nameEnds_;  // per counted start: position of its terminator
};

// The process's image buffer: every byte of the running program's file. Empty until first
// used; SectionCount, SectionName, ReadSection and SaveImageToFile load it when empty.
const std::string& ImageBuffer();
// Reads the running program's file into the image buffer (opened deny-none, read whole).
void LoadOwnImage();
// Stands another image in for the program's own file (command-line tool and tests).
void UseImage(std::string bytes);

int32_t SectionCount();
std::string SectionName(int32_t n);
std::string ReadSection(const std::string& name);
// Writes the named section's data to path; does nothing at all when the data are empty.
void ExtractSectionToFile(const std::string& name, const std::string& path);
// Writes data to path after making the program's own folder the current folder; does
// nothing (and leaves the current folder) when data are empty.
void SaveBytesToFile(const std::string& data, const std::string& path);
void SaveImageToFile(const std::string& path);
// Byte n (1-based) of the running module's header as mapped in memory.
uint8_t HeaderByte(int32_t n);

// Creates or truncates path and writes data to it; the current folder is left alone.
void WriteBytesToFile(const std::string& data, const std::string& path);
// The whole content of a file (opened deny-none).
std::string ReadWholeFile(const std::string& path);
