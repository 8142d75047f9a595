#include "paths/PathAliases.h"

#include <algorithm>
#include <cstdint>

#include "paths/PathSafety.h"
#include "platform/StringList.h"

namespace {

// Upper case of a letter of Windows-1252 outside ASCII; the byte itself otherwise.
unsigned char Upper1252(unsigned char c) {
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? static_cast<unsigned char>(c - 0x20) : c;
    }
}

// The path with each name as the system opens it.
std::string AsOpened(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(path.find('\\', start), path.size());
        out += WithoutTrailingDotsAndSpaces(path.substr(start, end - start));
        if (end == path.size()) return out;
        out += '\\';
        start = end + 1;
    }
}

}  // namespace

std::string UpperCaseWindows1252(std::string name) {
    name = UpperCaseAscii(std::move(name));
    for (char& c : name) c = static_cast<char>(Upper1252(static_cast<unsigned char>(c)));
    return name;
}

std::optional<TAlias> TPathAliases::AddKey(Keys& keys, const std::string& key) {
    std::optional<TAlias> found;
    if (auto it = keys.files.find(key); it != keys.files.end()) found = TAlias{it->second, TAliasKind::SameFile};
    else if (auto at = keys.folders.find(key); at != keys.folders.end()) found = TAlias{at->second, TAliasKind::FileIsFolder};
    for (size_t cut = key.find('\\'); !found && cut != std::string::npos; cut = key.find('\\', cut + 1))
        if (auto it = keys.files.find(key.substr(0, cut)); it != keys.files.end())
            found = TAlias{it->second, TAliasKind::FolderIsFile};
    keys.files.emplace(key, count_);
    for (size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
        keys.folders.emplace(key.substr(0, cut), count_);
    return found;
}

std::optional<TAlias> TPathAliases::Add(const std::string& path) {
    const std::string opened = AsOpened(path);
    const std::optional<std::string> utf8 = UpperCaseUtf8(opened);
    std::optional<TAlias> found;
    if (encoding_ == text::Encoding::Utf8) {
        // Bytes that are not UTF-8 are refused before they get here; compared by their ASCII
        // letters, they still clash with nothing they should not.
        found = AddKey(utf8_, utf8 ? *utf8 : UpperCaseAscii(opened));
    } else {
        found = AddKey(windows1252_, UpperCaseWindows1252(opened));
        if (utf8) {
            std::optional<TAlias> other = AddKey(utf8_, *utf8);
            if (!found) found = other;
        }
    }
    ++count_;
    return found;
}
