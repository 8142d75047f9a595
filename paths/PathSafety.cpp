#include "paths/PathSafety.h"

#include "paths/Dirs.h"
#include "platform/StringList.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDeviceDigit(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= '1' && c <= '9') || u == 0xB9 || u == 0xB2 || u == 0xB3;  // 1-9 and the superscripts
}

bool IsSafeComponent(const std::string& component) {
    if (WithoutTrailingDotsAndSpaces(component).empty()) return false;  // ".", "..", ". ." ...
    return !IsReservedDeviceName(component);
}

}  // namespace

std::string WithoutTrailingDotsAndSpaces(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name;
}

bool IsReservedDeviceName(const std::string& component) {
    // The device is named by what comes before the first dot, trailing spaces ignored.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = UpperCaseAscii(base);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           IsDeviceDigit(base[3]);
}

bool IsSafeRelativePath(const std::string& path) {
    if (path.empty() || IsSeparator(path.front()) || IsSeparator(path.back())) return false;
    if (path.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        // An empty component between two separators is only a doubled separator.
        if (end > start && !IsSafeComponent(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

bool MapsInsideDestination(const std::string& sectionName) {
    const std::string prefix = std::string(kRootPlaceholder) + "\\";
    if (sectionName.size() <= prefix.size() || !SameText(sectionName.substr(0, prefix.size()), prefix)) return false;
    const std::string below = sectionName.substr(prefix.size());
    if (UpperCaseAscii(below).find(UpperCaseAscii(kRootPlaceholder)) != std::string::npos) return false;
    return IsSafeRelativePath(below);
}

bool IsSafeFileName(const std::string& name) {
    return IsSafeRelativePath(name) && name.find_first_of("\\/") == std::string::npos;
}
