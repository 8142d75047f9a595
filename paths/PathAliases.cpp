#include "paths/PathAliases.h"

#include <algorithm>
#include <cstdint>

#include "paths/PathSafety.h"
#include "paths/Utf8.h"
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

// Simple upper case of a code point of the Latin, Greek and Cyrillic alphabets.
uint32_t UpperCodePoint(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs its letters: upper case on even code points below U+0138 and
        // from U+014A to U+0177, on odd ones between.
        const bool evenUpper = (c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && (c & 1)) return c - 1;
        if (oddUpper && !(c & 1)) return c - 1;
        return c;
    }
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // full-width Latin
    return c;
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

std::optional<std::string> UpperCaseUtf8(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        std::optional<uint32_t> c = DecodeUtf8(name, i);
        if (!c) return std::nullopt;
        EncodeUtf8(UpperCodePoint(*c), out);
    }
    return out;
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
    std::optional<TAlias> found = AddKey(windows1252_, UpperCaseWindows1252(opened));
    if (std::optional<std::string> utf8 = UpperCaseUtf8(opened)) {
        std::optional<TAlias> other = AddKey(utf8_, *utf8);
        if (!found) found = other;
    }
    ++count_;
    return found;
}
