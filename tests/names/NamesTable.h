// The table of names of the names suite: the package description (names.pkg, UTF-8) read as
// plain sections of key = value lines, independently of the builder's own reader, and the
// package paths it gives (names.paths, written by run-names.sh from the description and the
// folders it names).
#pragma once
#include <map>
#include <string>
#include <vector>

namespace names_test {

struct DescribedSection {
    std::string header;                      // "[package]", "[file]", ...
    std::map<std::string, std::string> keys;  // value as written, blanks around it dropped
};

std::vector<DescribedSection> ReadDescription(const std::string& path);
// The value of key in the first section with this header; "" when there is none.
std::string Value(const std::vector<DescribedSection>& sections, const std::string& header, const std::string& key);
// Lines of a UTF-8 text file (LF or CR LF ends), empty lines dropped.
std::vector<std::string> ReadLines(const std::string& path);

// The text as it comes back after a round through the ANSI code page: what a program that
// stores a name in ANSI keeps of it (characters the code page lacks become its default or
// best-fit character).
std::string ThroughAnsi(const std::string& utf8);

// Folder and file part of a backslash path (the folder without its final backslash).
std::string FolderPart(const std::string& path);
std::string FilePart(const std::string& path);

// The ANSI code page the suite was asked to run under (TS_WINE_CODEPAGE), 0 when not given.
unsigned RequestedCodePage();

}  // namespace names_test
