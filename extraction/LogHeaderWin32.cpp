#include "extraction/LogHeader.h"

#include <windows.h>

#include "extraction/RunLog.h"
#include "extraction/VersionInfo.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

namespace {

// A string of the program's own version resource, which the builder writes from the
// description's product-name and product-version.
std::string OwnVersionString(std::u16string_view key) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));  // RT_VERSION
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return "";
    const std::u16string value =
        VersionString(std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found)), key);
    return text::Narrow(std::wstring(value.begin(), value.end()));
}

// Two digits or more, with a leading zero; no formatted printing in the runtime for one line.
std::string Digits(unsigned value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

}  // namespace

std::string LogHeader() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::string started = Digits(now.wYear, 4) + "-" + Digits(now.wMonth, 2) + "-" + Digits(now.wDay, 2) + " " +
                                Digits(now.wHour, 2) + ":" + Digits(now.wMinute, 2) + ":" + Digits(now.wSecond, 2);
    return RunLogHeaderLine(os::ExeName(), OwnVersionString(u"ProductName"), OwnVersionString(u"ProductVersion"),
                            started);
}
