// A fresh folder in the temporary folder for one test, removed afterwards.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Os.h"

// Gives a test its own folder and puts the previous current folder back before deleting it; the
// two free functions read and write whole files as raw bytes.
class WinTestFolder {
public:
    WinTestFolder() {
        std::string file = os::MakeTempFile(os::TempPath(), "tst");
        os::RemoveFile(file);
        // The temporary file's unique name plus .d names the folder. The trailing backslash lets
        // Path(name) simply append.
        path_ = file + ".d\\";
        os::MakeDirectory(path_);
        previous_ = os::CurrentDir();
    }
    ~WinTestFolder() {
        // Windows refuses to remove a folder that is still the current one.
        os::SetCurrentDir(previous_);
        std::error_code ignored;
        // Read-only files cannot be deleted on Windows, so attributes are cleared first.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ignored))
            os::SetAttributes(e.path().string(), os::kAttrNormal);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + name; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
    std::string previous_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
