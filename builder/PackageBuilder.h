// Turns a package description into a package: the runtime image followed by the control
// sections and the files' sections: one "<root>\..." section per file, or a block section
// ("<block>NNNNNN", BlockWriter.h) for a run of files compressed together. The first control section is the mark of a
// UTF-8 package (UTF8.PAK): every name and text comes from the description or the source
// folders as UTF-8 and goes in unchanged.
#pragma once
#include <string>

#include "builder/PackageDescription.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "package/Unscramble.h"

// Names of the one member inside each control section's archive.
constexpr const char* kInfoMemberName = "info.txt";
constexpr const char* kPasswordMemberName = "password.txt";
constexpr const char* kShortcutMemberName = "shortcut.lst";
constexpr const char* kInstallMemberName = "install.txt";

// The INFO.PAK text of the description's [package] settings.
std::string InfoText(const PackageSettings& settings);

// Reads the files the description names (relative paths from `baseFolder`) and writes the
// package bytes. Only regular files are read: a FIFO, a device or a socket is refused; below a
// [folder] the description's own files and version-control folders (.git, .svn, .hg) are left
// out, and so is what its exclude patterns match. Raises EBuildError (or a file error) naming
// what is wrong; adds to `warnings` ("FILE:LINE: what") what is built but hardly meant.
// `figures`, when given, receives what the package files came to.
struct TBuildFigures {
    uint64_t FileBytes = 0;     // the package files as read
    uint64_t ArchiveBytes = 0;  // their sections' archives in the package
    uint64_t Blocks = 0;        // sections that hold several files (BlockWriter.h)
};
std::string BuildPackage(const PackageDescription& description, const std::string& baseFolder,
                         const std::string& runtimeImage, std::vector<std::string>* warnings = nullptr,
                         TBuildFigures* figures = nullptr);
