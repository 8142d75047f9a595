// The program's own executable file as a container of named payload sections.
//
// A package is the program image followed by sections laid out as SectionMarkers.h says.
// A plain package has no index or length anywhere: its sections are found by scanning for the
// marker words. A package the builder wrote also carries a section index (SectionIndex.h),
// which names the sections without a scan and holds their digests; data may then hold marker
// words. A package with the UTF-8
// mark stores its names in a form of their own (package/SectionNameForm.h), which an image told
// so turns into the real names and back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "payload/PackageCheck.h"
#include "payload/SectionMarkers.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

// The byte of the image that the builder brands: 0 in a package it made.
constexpr size_t kBrandedByteOffset = 2;
inline bool IsBranded(std::string_view image) {
    return image.size() > kBrandedByteOffset && image[kBrandedByteOffset] == 0;
}

// A byte image read as a section container: bytes of its own or a file mapped read-only.
// With a section index the sections are the index's; otherwise marker positions are indexed
// once, on first use, in one pass, and every answer is the one a fresh scan from the start
// would give (names and lookups bounded by kMaxSectionNameLength).
class TSectionImage {
public:
    TSectionImage();
    explicit TSectionImage(std::string bytes);
    explicit TSectionImage(os::MappedFile file);
    ~TSectionImage();
    TSectionImage(const TSectionImage&) = delete;
    TSectionImage& operator=(const TSectionImage&) = delete;

    void Assign(std::string bytes);
    void Assign(os::MappedFile file);
    std::string Release();  // hands the bytes back (a copy of a mapped file) and leaves the image empty
    std::string_view Bytes() const;
    bool Empty() const { return Bytes().empty(); }
    // True when the builder's section index was found intact in its layout and is used.
    bool Indexed() const;
    // Reads the names as a package with the UTF-8 mark stores them: SectionName gives each real
    // name and the lookups take real names (one holding 0xFF, no UTF-8 name, finds nothing).
    // Set once the mark is read; assigning other bytes clears it.
    void UseUtf8Names();
    // Reads the names as the running program takes them, in its UTF-8 (package/PackageText.h):
    // a marked package's real names, a plain package's converted from the ANSI code page, each
    // once; the lookups take these names. A name that cannot be represented comes with what
    // could not be read shown as U+FFFD (or the code page's default character), and is
    // Unreadable: it finds no data.
    void UseProgramNames(text::Encoding encoding);
    bool Unreadable(int32_t n) const;

    // Start words whose first byte lies before the last 10 bytes (plain); the index's sections.
    int32_t SectionCount() const;
    // Name of the n-th counted section (1-based); empty when n is out of range. A start word
    // with no terminator within kMaxSectionNameLength bytes after it has an empty name.
    std::string SectionName(int32_t n) const;
    // Data of the first section with exactly this name; empty when missing or not closed.
    std::string ReadSection(const std::string& name) const;
    // The same data without a copy: a view into the image, valid while the image holds it.
    std::string_view SectionData(std::string_view name) const;
    // Every byte the builder's digests cover, against them; Plain without a section index.
    TPackageCheck Check() const;
    // Copies `part`, a view into this image, into `buffer`: a long stretch of a mapped file is
    // read from the file (which costs less than touching it page by page), the rest is copied.
    void CopyBytes(std::string_view part, void* buffer) const;
    // The same, a mapped file's part always read from the file, never touched in the view: a
    // file cut short or gone (a network file) then fails the read (EReadError) where touching
    // the view would be a fault that ends the process.
    void ReadBytes(std::string_view part, void* buffer) const;

private:
    struct TScan;
    struct TIndexed;
    void Reset();
    const TIndexed* Index() const;
    const TScan& Scan() const;
    struct TProgramNames;
    const TProgramNames& ProgramNames() const;
    std::string StoredName(int32_t n) const;
    std::string_view StoredData(std::string_view stored) const;
    std::string_view ScannedData(std::string_view name) const;

    std::string owned_;
    os::MappedFile mapped_;
    bool utf8Names_ = false;
    bool programNames_ = false;
    text::Encoding programEncoding_ = text::Encoding::Ansi;
    mutable std::unique_ptr<TProgramNames> programNamesRead_;
    mutable bool indexRead_ = false;
    mutable std::unique_ptr<TIndexed> indexed_;  // set when the image carries a usable index
    mutable std::unique_ptr<TScan> scan_;
};

// The process's image: every byte of the running program's file, mapped. Empty until first
// used; SectionCount, SectionName, ReadSection, SectionData and SaveImageToFile load it when
// empty.
std::string_view ImageBuffer();
// Maps the running program's file as the image (opened deny-none).
void LoadOwnImage();
// Stands another image in for the program's own file (command-line tool and tests).
void UseImage(std::string bytes);
// The process's image, loaded when empty.
TSectionImage& ProcessImage();

int32_t SectionCount();
std::string SectionName(int32_t n);
std::string ReadSection(const std::string& name);
std::string_view SectionData(std::string_view name);
// Writes the named section's data to path; does nothing at all when the data are empty.
void ExtractSectionToFile(const std::string& name, const std::string& path);
// Writes data to path after making the program's own folder the current folder; does
// nothing (and leaves the current folder) when data are empty.
void SaveBytesToFile(std::string_view data, const std::string& path);
void SaveImageToFile(const std::string& path);
// Byte n (1-based) of the running module's header as mapped in memory.
uint8_t HeaderByte(int32_t n);

// Creates or truncates path and writes data to it; the current folder is left alone.
void WriteBytesToFile(std::string_view data, const std::string& path);
// The whole content of a file (opened deny-none).
std::string ReadWholeFile(const std::string& path);
