/*
 * Converts the three-level resource directory of a PE image to nested maps and back. Reading goes
 * from the root through type and name directories to data entries and copies the bytes they point
 * at. Offsets inside the tree count from its root, while data entries hold image addresses, so
 * reading needs the layout and writing needs the section's rva. Writing measures every part first,
 * then fills them level by level with one cursor for each part. The maps' ordering by ResourceId
 * supplies the names-before-numbers order of the directories.
 */
#include "builder/ResourceTree.h"

#include <vector>

namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectorySize = 16, kEntrySize = 8, kDataEntrySize = 16;

class TreeReader {
public:
    TreeReader(const std::string& image, const PeLayout& layout) : image_(image), layout_(layout) {
        // FileOffset throws when no section's data holds the address, so the section looked up
        // next is not null.
        root_ = layout.FileOffset(layout.resources.address);
        const PeSection* section = layout.SectionAt(layout.resources.address);
        end_ = section->rawOffset + section->rawSize;
    }

    // The nesting is fixed at three levels, so directories that point back at each other cannot
    // make it run forever. Repeated types and names merge, and a language given twice under one
    // name keeps the data read last.
    ResourceTree Read() {
        ResourceTree tree;
        for (const auto& [type, typeDirectory] : Entries(0, true)) {
            ResourceNames& names = tree[type];
            for (const auto& [name, nameDirectory] : Entries(typeDirectory, true)) {
                ResourceLanguages& languages = names[name];
                for (const auto& [language, dataEntry] : Entries(nameDirectory, false)) {
                    if (language.named) Fail("a language given by name");
                    languages[language.number] = Data(dataEntry);
                }
            }
        }
        return tree;
    }

private:
    [[noreturn]] static void Fail(const std::string& what) {
        throw ENotAProgram("damaged resources: " + what);
    }

    void Need(size_t offset, size_t count) const {
        // The first test catches a sum that wraps where size_t has 32 bits. The last one
        // subtracts, which is sound because the start is known by then not to exceed end_.
        if (root_ + offset < root_ || root_ + offset > end_ || count > end_ - (root_ + offset))
            Fail("a directory points outside the resource section");
    }

    // The entries of the directory at offset; for directories (wantDirectories) each must
    // point at a sub-directory, otherwise at a data entry.
    std::vector<std::pair<ResourceId, uint32_t>> Entries(uint32_t offset, bool wantDirectories) {
        Need(offset, kDirectorySize);
        // Many entries may share one sub-directory, so a small section could unfold into a huge
        // tree; the count over the whole read limits that.
        if (++visited_ > 100000) Fail("too many directories");
        const size_t at = root_ + offset;
        const size_t count = static_cast<size_t>(Get16(image_, at + 12)) + Get16(image_, at + 14);
        Need(offset + kDirectorySize, count * kEntrySize);
        std::vector<std::pair<ResourceId, uint32_t>> entries;
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = at + kDirectorySize + i * kEntrySize;
            const uint32_t name = Get32(image_, entry), target = Get32(image_, entry + 4);
            if (((target & kHighBit) != 0) != wantDirectories) Fail("a directory of the wrong depth");
            ResourceId id;
            // With the high bit set, the rest is the offset of a text: a 16-bit length in code
            // units, then the units, so five characters take 2 + 10 bytes. Without it, the low 16
            // bits are the number.
            if (name & kHighBit) {
                const uint32_t text = name & ~kHighBit;
                Need(text, 2);
                const uint16_t length = Get16(image_, root_ + text);
                Need(text + 2, 2u * length);
                id.named = true;
                for (uint16_t c = 0; c < length; ++c) id.name += static_cast<char16_t>(Get16(image_, root_ + text + 2 + 2 * c));
            } else {
                id.number = static_cast<uint16_t>(name);
            }
            entries.push_back({id, target & ~kHighBit});
        }
        return entries;
    }

    ResourceData Data(uint32_t offset) {
        Need(offset, kDataEntrySize);
        const size_t at = root_ + offset;
        const uint32_t rva = Get32(image_, at), size = Get32(image_, at + 4);
        ResourceData data;
        data.codePage = Get32(image_, at + 8);
        // Returns before the address is looked up, so an empty resource may carry one that lies in
        // no section.
        if (size == 0) return data;
        const size_t file = layout_.FileOffset(rva);
        // Data is found by image address and may lie outside the resource section, so the limit is
        // the file's end and not end_.
        if (file + size < file || file + size > image_.size()) Fail("data runs past the end of the file");
        data.bytes = image_.substr(file, size);
        return data;
    }

    // Both are references, so the image and the layout must outlive the reader.
    const std::string& image_;
    const PeLayout& layout_;
    size_t root_ = 0, end_ = 0;
    size_t visited_ = 0;
};

size_t Align(size_t value, size_t to) { return (value + to - 1) / to * to; }

}  // namespace

ResourceTree ReadResourceTree(const std::string& image, const PeLayout& layout) {
    if (layout.resources.address == 0 || layout.resources.size == 0) return {};
    return TreeReader(image, layout).Read();
}

std::string WriteResourceTree(const ResourceTree& tree, uint32_t rva) {
    // Directories first (root, every type, every name), then the data entries, the name texts
    // and the data, each part where the sizes of the ones before put it.
    size_t directories = kDirectorySize + tree.size() * kEntrySize;
    size_t dataEntries = 0, names = 0;
    for (const auto& [type, typeNames] : tree) {
        if (type.named) names += 2 + 2 * type.name.size();
        directories += kDirectorySize + typeNames.size() * kEntrySize;
        for (const auto& [name, languages] : typeNames) {
            if (name.named) names += 2 + 2 * name.name.size();
            directories += kDirectorySize + languages.size() * kEntrySize;
            dataEntries += languages.size();
        }
    }
    const size_t dataEntryStart = directories;
    const size_t nameStart = dataEntryStart + dataEntries * kDataEntrySize;
    // One type, name and language, all numbers, need three directories of 16 + 8 bytes, 72 in all;
    // the data entry ends at 88, and as a multiple of 8 that is where the data starts.
    size_t dataStart = Align(nameStart + names, 8);

    std::string out(dataStart, '\0');
    size_t nextDirectory = 0, nextDataEntry = dataEntryStart, nextName = nameStart, nextData = dataStart;
    // Claims the next free directory and returns its offset; the caller fills in the entries. The
    // space claimed must add up to the total measured above, or directories would run into the
    // data entries.
    auto directory = [&](size_t named, size_t numbered) {
        const size_t at = nextDirectory;
        Put16(out, at + 12, static_cast<uint16_t>(named));
        Put16(out, at + 14, static_cast<uint16_t>(numbered));
        nextDirectory += kDirectorySize + (named + numbered) * kEntrySize;
        return at;
    };
    // Stores a text anew at each use, even one already written under another type, just as the
    // measuring loop counted it.
    auto idField = [&](const ResourceId& id) -> uint32_t {
        if (!id.named) return id.number;
        const size_t at = nextName;
        Put16(out, at, static_cast<uint16_t>(id.name.size()));
        for (size_t c = 0; c < id.name.size(); ++c) Put16(out, at + 2 + 2 * c, static_cast<uint16_t>(id.name[c]));
        nextName += 2 + 2 * id.name.size();
        return static_cast<uint32_t>(at) | kHighBit;
    };
    auto namedCount = [](const auto& map) {
        size_t n = 0;
        for (const auto& entry : map) n += entry.first.named ? 1 : 0;
        return n;
    };

    // Breadth-first so that every directory's place is known when its parent's entry is written.
    const size_t root = directory(namedCount(tree), tree.size() - namedCount(tree));
    std::vector<std::pair<size_t, const ResourceNames*>> typeDirectories;
    size_t i = 0;
    for (const auto& [type, typeNames] : tree) {
        const size_t entry = root + kDirectorySize + kEntrySize * i++;
        const size_t at = directory(namedCount(typeNames), typeNames.size() - namedCount(typeNames));
        Put32(out, entry, idField(type));
        Put32(out, entry + 4, static_cast<uint32_t>(at) | kHighBit);
        typeDirectories.push_back({at, &typeNames});
    }
    std::vector<std::pair<size_t, const ResourceLanguages*>> nameDirectories;
    for (const auto& [at, typeNames] : typeDirectories) {
        i = 0;
        for (const auto& [name, languages] : *typeNames) {
            const size_t entry = at + kDirectorySize + kEntrySize * i++;
            const size_t sub = directory(0, languages.size());
            Put32(out, entry, idField(name));
            Put32(out, entry + 4, static_cast<uint32_t>(sub) | kHighBit);
            nameDirectories.push_back({sub, &languages});
        }
    }
    for (const auto& [at, languages] : nameDirectories) {
        i = 0;
        for (const auto& [language, data] : *languages) {
            const size_t entry = at + kDirectorySize + kEntrySize * i++;
            Put32(out, entry, language);
            Put32(out, entry + 4, static_cast<uint32_t>(nextDataEntry));
            // The one place where the section's address enters: with rva 0x5000 and data at offset
            // 88, the entry holds 0x5058.
            Put32(out, nextDataEntry, static_cast<uint32_t>(rva + nextData));
            Put32(out, nextDataEntry + 4, static_cast<uint32_t>(data.bytes.size()));
            Put32(out, nextDataEntry + 8, data.codePage);
            nextDataEntry += kDataEntrySize;
            // Adds the zero bytes that bring out to the aligned start, so the append lands exactly
            // where the data entry says.
            out.resize(nextData);
            out += data.bytes;
            nextData = Align(out.size(), 8);
        }
    }
    out.resize(nextData);
    return out;
}
