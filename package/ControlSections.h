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
// Present in a package whose names and texts (section and member names, every control text,
// passwords) are UTF-8; its data is the text "UTF-8". Without it they are bytes in the system's
// ANSI code page, as in every package made before it existed.
inline constexpr const char* kTextEncodingSection = "UTF8.PAK";
inline constexpr std::string_view kTextEncodingData = "UTF-8";
// Extensions of the installer, each present only in a package that uses it: INSTALL.PAK holds
// the installer's settings (InstallSettings.h), LICENCE.PAK the licence the user accepts (a text
// or an RTF document) before anything is written. Archives of one member, as the other
// control sections.
inline constexpr const char* kInstallSection = "INSTALL.PAK";
inline constexpr const char* kLicenceSection = "LICENCE.PAK";

// Present in a package whose protected files are encrypted: how their keys are derived from the
// passwords, a check of each key, and which key each encrypted file takes (CipherSection.h).
// It takes the place of PASSWORD.PAK: such a package holds no password in any form. Without it
// the passwords, if any, are a gate only, as in every package made before it existed.
inline constexpr const char* kCipherSection = "CIPHER.PAK";

// A section named this and six digits holds a block: several package files compressed as one
// stream (archive/BlockReader.h), which take its place in the lists of files.
inline constexpr std::string_view kBlockSectionPrefix = "<block>";
inline bool IsBlockSectionName(std::string_view name) { return name.substr(0, kBlockSectionPrefix.size()) == kBlockSectionPrefix; }

inline bool IsControlSectionName(std::string_view name) {
    return name == kDocumentSection || name == kIconSection || name == kPasswordSection || name == kInfoSection ||
           name == kShortcutSection || name == kTextEncodingSection || name == kInstallSection ||
           name == kLicenceSection || name == kCipherSection;
}

}  // namespace package
