// The builder's and the verifier's rule for package paths, apart from the runtime's rules so
// that the runtime does not carry it.
#include <algorithm>

#include "paths/Dirs.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"
#include "platform/StringList.h"

namespace {

// The device check reads the program's UTF-8: a plain package's name as Windows-1252, where
// 0xB9 is the superscript one (and C2 B9 is "Â¹", no digit).
bool NamesDevice(const std::string& name, text::Encoding encoding) {
    return IsReservedDeviceName(encoding == text::Encoding::Utf8 ? name : text::Windows1252ToUtf8(name));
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
    const bool safe = IsSafeRelativePath(encoding == text::Encoding::Utf8 ? path : text::Windows1252ToUtf8(path));
    return safe ? std::string() : "is not a plain path";
}
