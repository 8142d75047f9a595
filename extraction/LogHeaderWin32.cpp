#include "extraction/LogHeader.h"

#include <windows.h>

#include <cstdio>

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

}  // namespace

std::string LogHeader() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char started[32];
    std::snprintf(started, sizeof started, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return RunLogHeaderLine(os::ExeName(), OwnVersionString(u"ProductName"), OwnVersionString(u"ProductVersion"),
                            started);
}
