// The mark that says a package's names and texts are UTF-8 (ControlSections.h). The program
// reads it before anything of the package reaches the system, and picks the encoding by it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace package {

enum class TTextEncodingMark {
    None,     // no mark: bytes in the system's ANSI code page, as packages always were
    Utf8,     // marked, with the data the mark must carry
    Damaged,  // a section of the mark's name with any other data: nothing can be trusted
};

// The mark of a package with these sections (names in file order); `markData` is the data of
// the first section named kTextEncodingSection, in exactly its capitals.
TTextEncodingMark ReadTextEncodingMark(const std::vector<std::string>& sectionNames, std::string_view markData);

}  // namespace package
