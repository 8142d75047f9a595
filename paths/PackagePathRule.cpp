// The builder's and the verifier's rule for package paths, apart from the runtime's rules so
// that the runtime does not carry it.
#include <algorithm>

#include "paths/Dirs.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"
#include "platform/StringList.h"

namespace {

// The name with the UTF-8 superscripts ¹ ² ³ as the single bytes of Windows-1252, the form
// the device check knows; "COM¹" names the device COM1 whichever way it is spelt.
std::string SuperscriptsAsWindows1252(std::string name) {
    for (const char digit : {'\xB9', '\xB2', '\xB3'}) {
        const std::string utf8 = std::string("\xC2") + digit;
        for (size_t at = name.find(utf8); at != std::string::npos; at = name.find(utf8, at + 1)) name.replace(at, 2, 1, digit);
    }
    return name;
}

bool NamesDevice(const std::string& name, text::Encoding encoding) {
    return IsReservedDeviceName(encoding == text::Encoding::Utf8 ? SuperscriptsAsWindows1252(name) : name);
}

}  // namespace

std::string PackagePathProblem(const std::string& path, text::Encoding encoding) {
    if (path.empty()) return "is empty";
    for (unsigned char c : path)
        if (c < 0x20) return "holds a control byte";
    if (encoding == text::Encoding::Utf8)
        if (const std::optional<TUtf8Fault> fault = FindUtf8Fault(path))
            return "is not UTF-8: " + DescribeUtf8Fault(path, *fault);
    if (UpperCaseAscii(path).find(UpperCaseAscii(kRootPlaceholder)) != std::string::npos)
        return "holds the placeholder " + std::string(kRootPlaceholder);
    if (path.find_first_of("*?\"|<>") != std::string::npos)
        return "holds one of * ? \" | < >, which the system does not allow in names";
    if (path.find('/') != std::string::npos) return "holds \"/\", which the system takes for a separator";
    if (path.find(':') != std::string::npos) return "holds a colon (a drive or a stream): it must stay below the package root";
    size_t start = 0;
    while (true) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty()) return "has an empty name between separators: it must stay below the package root";
        if (WithoutTrailingDotsAndSpaces(part).empty()) return "holds \"" + part + "\", which is no name: it must stay below the package root";
        if (part.back() == '.' || part.back() == ' ')
            return "has a name ending with a dot or a space (\"" + part + "\"), which the system drops";
        if (NamesDevice(part, encoding)) return "names the device \"" + part + "\"";
        if (end == path.size()) break;
        start = end + 1;
    }
    return IsSafeRelativePath(path) ? std::string() : "is not a plain path";
}
