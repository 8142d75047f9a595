// Writes a package: a copy of the runtime image marked as branded (byte at offset 2 set to
// 0), followed by payload sections.
#pragma once
#include <string>
#include <vector>

class PackageWriter {
public:
    explicit PackageWriter(std::string runtimeImage);
    static PackageWriter FromRuntimeFile(const std::string& path);

    // Appends a section. Refuses (EBuildError) a name holding the terminator byte or a
    // marker word, and a section that would not read back as written: data holding a
    // marker word, or a name whose end marker an earlier section's end marker would match.
    void AddSection(const std::string& name, const std::string& data);

    const std::string& Bytes() const { return bytes_; }
    size_t SectionCount() const { return names_.size(); }
    void SaveToFile(const std::string& path) const;

private:
    std::string bytes_;
    std::vector<std::string> names_;
};
