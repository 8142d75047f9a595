/*
 * Holds one encoding setting for the whole process and converts Windows-1252 to UTF-8 without a
 * system call. Each byte becomes one code point, looked up in a table only for 0x80 to 0x9F, and
 * is appended as one to three UTF-8 bytes. In the portable build both ANSI conversions run this
 * same path, so the optional one always holds a value.
 */
#include "platform/TextEncoding.h"

namespace text {

namespace {

Encoding g_encoding = Encoding::Ansi;

// Code points of the bytes 0x80 to 0x9F in Windows-1252.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// U+20AC takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char16_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

void SetEncoding(Encoding encoding) { g_encoding = encoding; }
Encoding CurrentEncoding() { return g_encoding; }

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes from 0x80 up compare and index as positive numbers.
    for (unsigned char byte : text)
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte));
    return out;
}

#ifndef _WIN32
std::optional<std::string> AnsiToUtf8(std::string_view ansi) { return Windows1252ToUtf8(ansi); }
std::string AnsiTextToUtf8(std::string_view ansi) { return Windows1252ToUtf8(ansi); }
#endif

}  // namespace text
