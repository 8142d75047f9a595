/*
 * Judges by its text alone whether a name stays below the folder it is put under.
 * IsSafeRelativePath splits a path at either separator and passes each non-empty component to
 * IsSafeComponent, which refuses device names and names of only dots and spaces.
 * MapsInsideDestination cuts off the placeholder prefix and leaves the rest to that same check,
 * while IsSafeFileName adds that no separator may occur. ShortcutPlaceProblem walks its two texts
 * itself and returns the first problem as words, an empty string meaning none.
 */
#include "paths/PathSafety.h"

#include <string_view>

#include "paths/Dirs.h"
#include "platform/StringList.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// 1-9, or a superscript 1, 2 or 3 (C2 B9, C2 B2, C2 B3 in UTF-8), which the system takes for
// the same device numbers.
bool IsDeviceNumber(std::string_view number) {
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The system also splits at "/" and may read a run of dots (with blanks) as the parent folder.
bool LeadsUpward(const std::string& component) {
    // Spaces are skipped rather than counted, so ".. " and ". ." both reach two dots and lead
    // upward, while "." stays at one and an empty component at none.
    int dots = 0;
    for (char c : component) {
        if (c == '.') ++dots;
        else if (c != ' ') return false;
    }
    return dots >= 2;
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
    // "COM7" leaves "7" and is a device; "COM10" leaves "10", neither a single digit nor a
    // superscript, and stays an ordinary name.
    return base.size() >= 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           IsDeviceNumber(std::string_view(base).substr(3));
}

bool IsSafeRelativePath(const std::string& path) {
    // With separators refused at both ends, the empty components the loop passes over can only lie
    // inside the path.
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
    // The bare prefix is refused too, since it names no file; past this line `below` has at least
    // one character.
    if (sectionName.size() <= prefix.size() || !SameText(sectionName.substr(0, prefix.size()), prefix)) return false;
    const std::string below = sectionName.substr(prefix.size());
    // MapRoot replaces every placeholder in any letter case, so a second one would put the
    // destination into the middle of the path.
    if (UpperCaseAscii(below).find(UpperCaseAscii(kRootPlaceholder)) != std::string::npos) return false;
    return IsSafeRelativePath(below);
}

bool IsSafeFileName(const std::string& name) {
    return IsSafeRelativePath(name) && name.find_first_of("\\/") == std::string::npos;
}

std::string ShortcutPlaceProblem(const std::string& group, const std::string& linkName) {
    for (const std::string* text : {&group, &linkName}) {
        // Compares addresses, not contents, so the label is right even when both texts are equal.
        const char* what = text == &group ? "the group" : "the link name";
        for (const unsigned char c : *text)
            if (c < 0x20) return std::string(what) + " holds a control byte";
        if (text->find_first_of("*?\"|<>") != std::string::npos)
            return std::string(what) + " holds one of * ? \" | < >, which the system does not allow in names";
        if (text->find(':') != std::string::npos) return std::string(what) + " holds a colon (a drive or a stream)";
        if (!text->empty() && IsSeparator(text->front())) return std::string(what) + " begins with a separator";
        // An empty text yields one empty component, which passes, so an empty group is accepted
        // here.
        for (size_t start = 0; start <= text->size();) {
            size_t end = start;
            while (end < text->size() && !IsSeparator((*text)[end])) ++end;
            if (LeadsUpward(text->substr(start, end - start)))
                return std::string(what) + " leads out of the Start menu's Programs folder";
            start = end + 1;
        }
    }
    if (linkName.find_first_of("\\/") != std::string::npos) return "the link name holds a separator: a group is given apart";
    // The extension does not free the name: "nul.lnk" is still the device before its first dot.
    if (IsReservedDeviceName(linkName + ".lnk")) return "the link name names a device";
    return std::string();
}
