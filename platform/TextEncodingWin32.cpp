#include <windows.h>

#include <climits>

#include "platform/TextEncoding.h"

namespace text {

namespace {
UINT CodePage() { return CurrentEncoding() == Encoding::Utf8 ? CP_UTF8 : CP_ACP; }
}  // namespace

std::wstring Widen(std::string_view narrow) {
    if (narrow.empty() || narrow.size() > INT_MAX) return {};
    const int n = MultiByteToWideChar(CodePage(), 0, narrow.data(), int(narrow.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    if (n > 0) MultiByteToWideChar(CodePage(), 0, narrow.data(), int(narrow.size()), wide.data(), n);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int n = WideCharToMultiByte(CodePage(), 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(n), '\0');
    if (n > 0) WideCharToMultiByte(CodePage(), 0, wide.data(), int(wide.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::string ToUtf8(std::string_view narrow) {
    if (CurrentEncoding() == Encoding::Utf8) return std::string(narrow);
    const std::wstring wide = Widen(narrow);
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

}  // namespace text
