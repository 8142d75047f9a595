/*
 * Searches the nested blocks of a version resource depth first for a text entry with the wanted
 * key. The whole resource is passed down with a begin and an end, so offsets count from its start
 * and the 4-byte alignment holds at every depth.
 */
#include "extraction/VersionInfo.h"

#include <cstdint>

namespace {

// Low byte first; the caller makes sure that at + 1 is within the bytes.
uint16_t Word(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
size_t Aligned(size_t at) { return (at + 3) & ~size_t(3); }

// Each block: its length, its value's length, its type (1: text), its key, its value, its
// children; the parts aligned to 4 bytes from the resource's start.
bool Find(std::string_view bytes, size_t begin, size_t end, std::u16string_view key, std::u16string& value) {
    for (size_t at = begin; at + 6 <= end;) {
        const size_t length = Word(bytes, at), valueLength = Word(bytes, at + 2), type = Word(bytes, at + 4);
        // A length below the 6 header bytes could keep the loop from moving on.
        if (length < 6 || at + length > end) return false;
        const size_t blockEnd = at + length;
        std::u16string name;
        size_t p = at + 6;
        for (; p + 2 <= blockEnd && Word(bytes, p) != 0; p += 2) name += static_cast<char16_t>(Word(bytes, p));
        p = Aligned(p + 2);
        // Text values count 16-bit units, others bytes: a text length of 5 spans 10 bytes.
        const size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
        if (name == key && type == 1 && p + valueBytes <= blockEnd) {
            for (size_t i = 0; i + 2 <= valueBytes; i += 2) {
                const char16_t unit = static_cast<char16_t>(Word(bytes, p + i));
                if (unit == 0) break;
                value += unit;
            }
            return true;
        }
        if (Find(bytes, Aligned(p + valueBytes), blockEnd, key, value)) return true;
        at = Aligned(blockEnd);
    }
    return false;
}

}  // namespace

std::u16string VersionString(std::string_view resource, std::u16string_view key) {
    std::u16string value;
    Find(resource, 0, resource.size(), key, value);
    return value;
}
