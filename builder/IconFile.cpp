/*
 * Turns the bytes of an icon file into pictures and puts them into a resource tree as the
 * program's icon. Both steps rest on what the two kinds of directory entry share: the first 12
 * bytes are the same, after which the file has a four-byte offset and the group a two-byte
 * resource number. Reading therefore keeps those 12 bytes untouched, and writing appends the
 * number.
 */
#include "builder/IconFile.h"

#include <set>

namespace {

constexpr size_t kIconDirSize = 6, kIconEntrySize = 16, kGroupEntrySize = 14;
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

}  // namespace

std::vector<IconPicture> ReadIconFile(const std::string& bytes) {
    if (bytes.size() < kIconDirSize || Get16(bytes, 0) != 0 || Get16(bytes, 2) != 1)
        throw EIconFile("not an icon file (.ico): it does not start with an icon directory");
    const uint16_t count = Get16(bytes, 4);
    if (count == 0) throw EIconFile("the icon file holds no picture");
    if (bytes.size() < kIconDirSize + kIconEntrySize * count) throw EIconFile("the icon file ends inside its directory");
    std::vector<IconPicture> pictures;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = kIconDirSize + kIconEntrySize * i;
        const uint32_t length = Get32(bytes, entry + 8), offset = Get32(bytes, entry + 12);
        const std::string which = "picture " + std::to_string(i + 1) + " of the icon file";
        // Comparing the length with what remains after the offset avoids a 32-bit sum that could
        // wrap. The minimum of 8 bytes lets the signature and header tests below read without a
        // check of their own.
        if (length < 8 || offset > bytes.size() || length > bytes.size() - offset)
            throw EIconFile(which + " lies outside the file");
        IconPicture picture{bytes.substr(entry, 12), bytes.substr(offset, length)};
        const bool png = picture.data.compare(0, 8, kPngSignature, 8) == 0;
        // A bitmap in an icon starts with its info header, whose first field is the header's own
        // size, 40.
        if (!png && Get32(picture.data, 0) != 40) throw EIconFile(which + " is neither a bitmap nor a PNG");
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

void SetProgramIcon(ResourceTree& tree, const std::vector<IconPicture>& pictures) {
    ResourceNames& groups = tree[ResourceId::Number(kRtGroupIcon)];
    ResourceNames& icons = tree[ResourceId::Number(kRtIcon)];
    ResourceId groupName = ResourceId::Number(1);
    uint16_t language = kLanguageEnglishUs;
    if (!groups.empty()) {
        auto first = groups.begin();
        groupName = first->first;
        if (!first->second.empty()) language = first->second.begin()->first;
        // The pictures of the old group, unless another group shares them.
        std::set<uint16_t> old, shared;
        // Collects picture numbers from every language of every group, as the number at byte 12 of
        // each 14-byte entry. A trailing piece shorter than an entry is ignored.
        for (const auto& [name, languages] : groups)
            for (const auto& [lang, data] : languages)
                for (size_t at = kIconDirSize; at + kGroupEntrySize <= data.bytes.size(); at += kGroupEntrySize)
                    (name == groupName ? old : shared).insert(Get16(data.bytes, at + 12));
        for (uint16_t id : old)
            if (!shared.count(id)) icons.erase(ResourceId::Number(id));
    }
    // New numbers start above the highest one left, so no remaining picture is overwritten: with
    // 1, 2 and 5 left, the first new one is 6. Removing the old pictures first lets their numbers
    // be used again.
    uint16_t next = 1;
    for (const auto& [name, languages] : icons)
        if (!name.named && name.number >= next) next = static_cast<uint16_t>(name.number + 1);

    std::string group;
    Append16(group, 0);
    Append16(group, 1);
    Append16(group, static_cast<uint16_t>(pictures.size()));
    for (const IconPicture& picture : pictures) {
        const uint16_t id = next++;
        group += picture.entry;
        Append16(group, id);
        icons[ResourceId::Number(id)][language] = {picture.data, 0};
    }
    // Replaces the whole group, its other languages included; their pictures were in the old set
    // and are gone unless shared.
    groups[groupName] = {{language, {group, 0}}};
}
