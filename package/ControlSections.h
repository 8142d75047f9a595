// The names of the package's control sections. Every other section is a package file whose
// name begins with "<root>". The names are compared byte for byte: these exact capitals.
#pragma once
#include <string_view>

namespace package {

inline constexpr const char* kDocumentSection = "DOCUMENT.PAK";
inline constexpr const char* kIconSection = "ICON.PAK";
inline constexpr const char* kPasswordSection = "PASSWORD.PAK";
inline constexpr const char* kInfoSection = "INFO.PAK";
inline constexpr const char* kShortcutSection = "SHORTCUT.PAK";

inline bool IsControlSectionName(std::string_view name) {
    return name == kDocumentSection || name == kIconSection || name == kPasswordSection || name == kInfoSection ||
           name == kShortcutSection;
}

}  // namespace package
