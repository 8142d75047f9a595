// Writes a package: a copy of the runtime image marked as branded (byte at offset 2 set to
// 0), followed by payload sections; in the indexed layout also the section index with the
// digests (payload/SectionIndex.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "payload/SectionIndex.h"

enum class PackageLayout {
    Plain,    // sections found by scanning: no data may hold a marker word
    Indexed,  // with the section index and digests: any data
};

class PackageWriter {
public:
    explicit PackageWriter(std::string runtimeImage, PackageLayout layout = PackageLayout::Plain);
    static PackageWriter FromRuntimeFile(const std::string& path, PackageLayout layout = PackageLayout::Plain);

    // Appends a section under its name as stored (a package with the UTF-8 mark stores its
    // names in their own form: package/SectionNameForm.h). Refuses (EBuildError) a name
    // holding the terminator byte or a marker word or longer than the runtime reads, and a
    // section that would not read back as written: in the plain layout data holding a marker
    // word, or a name whose end marker an earlier section's end marker would match.
    void AddSection(const std::string& name, std::string_view data);

    // The package as it stands; in the indexed layout with the index of the sections so far.
    const std::string& Bytes();
    // The same, handed over; the writer is left empty.
    std::string Release();
    size_t SectionCount() const { return names_.size(); }
    void SaveToFile(const std::string& path);

private:
    void Finish();

    std::string bytes_;
    std::vector<std::string> names_;
    PackageLayout layout_;
    size_t imageEnd_ = 0;
    size_t sectionsEnd_ = 0;  // the index, when written, follows here
    bool finished_ = false;
    std::vector<section_index::TIndexedSection> index_;
};
