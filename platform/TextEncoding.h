// The encoding of the program's 8-bit strings (file names, texts shown to the user): the
// system's ANSI code page, as packages have always been read, or UTF-8 for a package marked
// so. It is chosen once at start-up, before any name or text reaches the system; every call
// that hands one to the system widens it to UTF-16 through here.
#pragma once
#include <string>
#include <string_view>

namespace text {

enum class Encoding { Ansi, Utf8 };

void SetEncoding(Encoding encoding);
Encoding CurrentEncoding();

#ifdef _WIN32
// UTF-16 from the current encoding, and back. Narrowing to ANSI turns a character the code page
// cannot hold into the system's default character ('?').
std::wstring Widen(std::string_view narrow);
std::string Narrow(std::wstring_view wide);
// The text, in the current encoding, as UTF-8 (for the log, which is UTF-8 whatever the package).
std::string ToUtf8(std::string_view narrow);
#endif

}  // namespace text
