// A fresh folder for one test, made the current folder while the test runs and removed
// afterwards. Paths are spelled with backslashes, as the product spells them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Os.h"

class TestFolder {
public:
    TestFolder() {
        std::string base = os::NativePath(os::TempPath()) + "ts-test-XXXXXX";
        char* made = mkdtemp(base.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        native_ = base;
        previous_ = os::CurrentDir();
        std::filesystem::current_path(native_);
    }
    ~TestFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(native_, std::filesystem::perms::owner_all, ignored);
        for (auto& e : std::filesystem::recursive_directory_iterator(native_, ignored))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(native_, ignored);
    }
    // The folder with its final backslash.
    std::string Path() const { return Backslashed(native_) + "\\"; }
    std::string Path(const std::string& name) const { return Path() + name; }

    static std::string Backslashed(std::string p) {
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }

    // Names of the files in the folder (sorted), to see that nothing stray was left.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(native_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string native_;
    std::string previous_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(os::NativePath(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(os::NativePath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}
