/*
 * Swaps one byte value for another in section names, in either direction.
 */
#include "package/SectionNameForm.h"

#include <algorithm>

namespace package {

namespace {

std::string Swapped(std::string_view name, char from, char to) {
    std::string out(name);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

}  // namespace

std::string StoredSectionName(std::string_view name) { return Swapped(name, '\xB6', kStoredNameB6); }

// Restores the name exactly if it held no 0xFF itself: C3 B6 is stored as C3 FF and comes back as
// C3 B6.
std::string SectionNameFromStored(std::string_view stored) { return Swapped(stored, kStoredNameB6, '\xB6'); }

}  // namespace package
