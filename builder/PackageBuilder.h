// Turns a package description into a package: the runtime image followed by the control
// sections and one "<root>\..." section per file.
#pragma once
#include <string>

#include "builder/PackageDescription.h"
#include "window/Unscramble.h"

// Names of the one member inside each control section's archive.
constexpr const char* kInfoMemberName = "info.txt";
constexpr const char* kPasswordMemberName = "password.txt";
constexpr const char* kShortcutMemberName = "shortcut.lst";

// Scrambling is the runtime's own unscrambling, which is its own inverse.
inline std::string Scramble(std::string value) { return Unscramble(std::move(value)); }

// The PASSWORD.PAK text: the scrambled package password, then pairs of section name and
// scrambled file password. Refuses a password whose scrambled form holds a line break.
std::string PasswordText(const std::string& packagePassword,
                         const std::vector<std::pair<std::string, std::string>>& filePasswords);

// Reads the files the description names (relative paths from `baseFolder`) and writes the
// package bytes. Raises EBuildError (or a file error) naming what is wrong.
std::string BuildPackage(const PackageDescription& description, const std::string& baseFolder,
                         const std::string& runtimeImage);
