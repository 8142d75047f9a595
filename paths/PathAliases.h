// Package paths that the system takes for one and the same file. Windows drops trailing dots
// and spaces from a name and compares names without regard to letter case, beyond ASCII too
// (é and É are one name). Which letters those are depends on how the names are read: in a
// package marked as UTF-8 they are UTF-8; in a plain one they are bytes of the ANSI code page
// of whoever extracts it, so a name is compared both as Windows-1252 and, when its bytes are
// valid UTF-8, as UTF-8.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "paths/WindowsUpperCase.h"
#include "platform/TextEncoding.h"

// `name` with every letter of Windows-1252 in upper case.
std::string UpperCaseWindows1252(std::string name);

// How a path clashes with an earlier one.
enum class TAliasKind {
    SameFile,       // both name one file
    FileIsFolder,   // the path names a folder of the earlier file's path
    FolderIsFile,   // a folder of the path is the earlier file
};

struct TAlias {
    size_t earlier;  // 0-based index of the earlier path, in the order they were added
    TAliasKind kind;
};

// Collects file paths (backslash separated, relative) one at a time.
class TPathAliases {
public:
    explicit TPathAliases(text::Encoding encoding) : encoding_(encoding) {}

    // Adds the next path; returns how it clashes with an earlier one, if it does.
    std::optional<TAlias> Add(const std::string& path);

private:
    struct Keys {
        std::map<std::string, size_t> files;
        std::map<std::string, size_t> folders;  // every folder of a file, with the first file below it
    };
    std::optional<TAlias> AddKey(Keys& keys, const std::string& key);
    text::Encoding encoding_;
    Keys windows1252_;
    Keys utf8_;
    size_t count_ = 0;
};
