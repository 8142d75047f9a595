/*
 * Converts between UTF-16 and the narrow encodings through two helpers that every public function
 * here ends up in. The flags they pass decide what happens to malformed input: with the error
 * flags the conversion fails and `ok` turns false, with 0 the system puts a replacement in its
 * place.
 */
#include <windows.h>

#include <climits>

#include "platform/TextEncoding.h"

namespace text {

namespace {

std::wstring ToWide(UINT codePage, DWORD flags, std::string_view narrow, bool& ok) {
    ok = true;
    // Answered here because the system call returns 0 for an empty input, which would read as a
    // failure below.
    if (narrow.empty()) return {};
    if (narrow.size() > INT_MAX) return ok = false, std::wstring();
    // The first call only measures. The length is passed explicitly, so no terminator is needed or
    // counted.
    const int n = MultiByteToWideChar(codePage, flags, narrow.data(), int(narrow.size()), nullptr, 0);
    if (n <= 0) return ok = false, std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, flags, narrow.data(), int(narrow.size()), wide.data(), n);
    return wide;
}

std::string ToUtf8(std::wstring_view wide, DWORD flags, bool& ok) {
    ok = true;
    if (wide.empty()) return {};
    if (wide.size() > INT_MAX) return ok = false, std::string();
    const int n = WideCharToMultiByte(CP_UTF8, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return ok = false, std::string();
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
    bool ok;
    return ToWide(CP_UTF8, 0, utf8, ok);
}

bool WidenName(std::string_view utf8, std::wstring& wide) {
    bool ok;
    wide = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, ok);
    if (!ok) wide.clear();
    return ok;
}

std::string Narrow(std::wstring_view wide) {
    bool ok;
    std::string utf8 = ToUtf8(wide, WC_ERR_INVALID_CHARS, ok);
    // The message uses the lenient conversion: the strict one would fail again on the same text.
    if (!ok)
        throw ENotRepresentable("The name \"" + NarrowForDisplay(wide) +
                                "\" holds a character that cannot be represented (half of a UTF-16 pair).");
    return utf8;
}

std::string NarrowForDisplay(std::wstring_view wide) {
    bool ok;
    return ToUtf8(wide, 0, ok);
}

std::wstring WidenAnsi(std::string_view ansi) {
    bool ok;
    return ToWide(CP_ACP, 0, ansi, ok);
}

std::optional<std::string> AnsiToUtf8(std::string_view ansi) {
    bool ok;
    // The strict flag is what turns an unpaired lead byte into nullopt instead of a default
    // character.
    const std::wstring wide = ToWide(CP_ACP, MB_ERR_INVALID_CHARS, ansi, ok);
    if (!ok) return std::nullopt;
    return ToUtf8(wide, 0, ok);
}

std::string AnsiTextToUtf8(std::string_view ansi) { return NarrowForDisplay(WidenAnsi(ansi)); }

}  // namespace text
