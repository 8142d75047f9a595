/*
 * Classifies a package by whether the mark's section exists and what it holds.
 */
#include "package/TextEncodingMark.h"

#include <algorithm>

#include "package/ControlSections.h"

namespace package {

TTextEncodingMark ReadTextEncodingMark(const std::vector<std::string>& sectionNames, std::string_view markData) {
    // Presence is decided by the names alone, so a mark with empty data is not taken for a missing
    // one.
    if (std::find(sectionNames.begin(), sectionNames.end(), kTextEncodingSection) == sectionNames.end())
        return TTextEncodingMark::None;
    return markData == kTextEncodingData ? TTextEncodingMark::Utf8 : TTextEncodingMark::Damaged;
}

}  // namespace package
