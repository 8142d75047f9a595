#include "extraction/WrittenRecord.h"

#include "platform/Os.h"

void TWrittenRecord::Remove() {
    for (const std::string& file : files_) {
        os::SetAttributes(file, os::kAttrNormal);
        os::RemoveFile(file);
    }
    // A folder is made after its parent, so the reverse order takes children first.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
        if (os::ListDirectory(*it).empty()) os::RemoveFolder(*it);
    files_.clear();
    folders_.clear();
}

std::string MakeFolderOfItsOwn(const std::string& parent, uint32_t seed) {
    static const char kHex[] = "0123456789ABCDEF";
    for (uint32_t attempt = 0; attempt < 100; ++attempt) {
        std::string name = "trovesmith-";
        for (int shift = 28; shift >= 0; shift -= 4) name += kHex[((seed + attempt * 0x9E3779B9u) >> shift) & 0xF];
        // Making it is the test: a name that is taken fails, and the next is tried.
        if (os::MakeDirectory(parent + name)) return parent + name;
        if (!os::DirectoryExists(parent)) break;
    }
    return "";
}
