// A package's bytes as the program's UTF-8 (platform/TextEncoding.h), converted once, as they are
// read: a package marked as UTF-8 holds UTF-8 already, a plain one bytes of the ANSI code page
// of the system that extracts it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

namespace package {

// A name (a section, an archive member, a shortcut's target, folder or name) as UTF-8; nothing
// when it cannot be represented: bytes that are not UTF-8 in a marked package, or that are not
// text of the code page in a plain one. Such a name is refused, never approximated.
std::optional<std::string> NameFromPackage(std::string_view bytes, text::Encoding encoding);
// A text that is shown or compared (a caption, a password): what cannot be represented becomes
// U+FFFD, or the code page's default character.
std::string TextFromPackage(std::string_view bytes, text::Encoding encoding);

}  // namespace package
