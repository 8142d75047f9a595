// How a package with the UTF-8 mark (ControlSections.h) stores its section names. The byte
// 0xB6 ends a name in the layout, yet UTF-8 uses it inside letters (ö is C3 B6, ж D0 B6, 件
// E4 BB B6), so such a package stores each 0xB6 of a name as 0xFF, a byte UTF-8 never uses.
// The stored name is as long as the real one, and both places a section repeats its name hold
// the stored form; a package without the mark stores its names as they are.
#pragma once
#include <string>
#include <string_view>

namespace package {

inline constexpr char kStoredNameB6 = '\xFF';

// The form a marked package stores `name` in.
std::string StoredSectionName(std::string_view name);
// The real name of a marked package's section stored as `stored`.
std::string SectionNameFromStored(std::string_view stored);

}  // namespace package
