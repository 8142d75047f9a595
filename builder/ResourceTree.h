// A program's resources as a tree (type, name, language) that can be read from a PE image
// and written back as the bytes of a resource section.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "builder/PeImage.h"

// A resource type or name: a number, or a text (kept in UTF-16 as stored).
struct ResourceId {
    bool named = false;
    uint16_t number = 0;
    std::u16string name;

    static ResourceId Number(uint16_t n) { return {false, n, {}}; }
    static ResourceId Name(const std::string& ascii) { return {true, 0, std::u16string(ascii.begin(), ascii.end())}; }
    // The directory order: names first (by their code units), then numbers.
    bool operator<(const ResourceId& other) const {
        if (named != other.named) return named;
        return named ? name < other.name : number < other.number;
    }
    bool operator==(const ResourceId& other) const { return !(*this < other) && !(other < *this); }
};

struct ResourceData {
    std::string bytes;
    uint32_t codePage = 0;
};

using ResourceLanguages = std::map<uint16_t, ResourceData>;
using ResourceNames = std::map<ResourceId, ResourceLanguages>;
using ResourceTree = std::map<ResourceId, ResourceNames>;

// Resource types the builder touches.
constexpr uint16_t kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16, kRtManifest = 24;
constexpr uint16_t kLanguageEnglishUs = 0x0409;

// An image without resources gives an empty tree. Throws ENotAProgram on a damaged tree.
ResourceTree ReadResourceTree(const std::string& image, const PeLayout& layout);

// The bytes of a resource section placed at rva (the data entries hold addresses).
std::string WriteResourceTree(const ResourceTree& tree, uint32_t rva);
