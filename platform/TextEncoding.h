// The program's strings are UTF-8, whatever the package: everything that comes from the system
// (the command line, folders, the tree's path, typed texts) arrives through the wide calls and
// leaves through them, and is never narrowed to a code page, which would swap a character it
// lacks for a look-alike (U+2215 for "/", "L" for "Ł") and so name another file.
//
// A package's own bytes (names, texts, passwords) are in its encoding: UTF-8 in a package marked
// so, the ANSI code page of the system that extracts it in a plain one, as every package was
// before the mark. The encoding is chosen once at start-up, from the mark, and a plain
// package's bytes become UTF-8 once, as they are read (AnsiToUtf8).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

namespace text {

enum class Encoding { Ansi, Utf8 };

// The running package's encoding.
void SetEncoding(Encoding encoding);
Encoding CurrentEncoding();

// Bytes of the system's ANSI code page as UTF-8; nothing when they are not text of that code
// page (a double-byte code page's lead byte without a trail byte it pairs with). The portable
// build takes Windows-1252 for the ANSI code page.
std::optional<std::string> AnsiToUtf8(std::string_view ansi);
// The same for a text that is shown or compared, never a name: bytes the code page cannot read
// become its default character.
std::string AnsiTextToUtf8(std::string_view ansi);
// Windows-1252 as UTF-8; the bytes that code page leaves undefined stand, as on Windows, for
// the code points of the same value.
std::string Windows1252ToUtf8(std::string_view text);

// Text from the system that UTF-8 cannot hold (UTF-16 with a lone surrogate, which a file name
// may carry): refused, never approximated.
TS_DECLARE_EXCEPTION(ENotRepresentable, Exception);

#ifdef _WIN32
// UTF-16 from the program's UTF-8. Bytes that are not UTF-8 widen to U+FFFD: such a text is
// only shown (every name is checked as it is read); a name goes through WidenName.
std::wstring Widen(std::string_view utf8);
// False, with `wide` empty, when `utf8` is not UTF-8.
bool WidenName(std::string_view utf8, std::wstring& wide);
// UTF-8 from the system's UTF-16; raises ENotRepresentable for a lone surrogate.
std::string Narrow(std::wstring_view wide);
// The same for a text that is only shown (the system's messages): a lone surrogate shows as U+FFFD.
std::string NarrowForDisplay(std::wstring_view wide);
// Bytes of the ANSI code page as UTF-16 (a plain package's document), each byte the code page
// cannot read as the system's default character: a text shown, not a name.
std::wstring WidenAnsi(std::string_view ansi);
#endif

}  // namespace text
