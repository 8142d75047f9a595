// What a run wrote: the files and the folders it made, in order, so that a run that cleans up
// after itself (cleanup = yes) removes exactly those, and nothing that stood there before or
// that its command wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TWrittenRecord {
public:
    void FolderMade(const std::string& path) { folders_.push_back(path); }
    void FileWritten(const std::string& path) { files_.push_back(path); }

    // Removes the files (read-only ones too), then each folder, the deepest first, that is
    // empty by then; one that still holds something stays. Whatever cannot be removed is
    // passed over: the rest still goes.
    void Remove();

    const std::vector<std::string>& Files() const { return files_; }
    const std::vector<std::string>& Folders() const { return folders_; }

private:
    std::vector<std::string> folders_;
    std::vector<std::string> files_;
};

// A new, empty folder of its own below `parent` (with its final backslash), named
// "trovesmith-" and hex digits; empty when none can be made.
std::string MakeFolderOfItsOwn(const std::string& parent, uint32_t seed);
