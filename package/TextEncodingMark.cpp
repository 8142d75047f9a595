#include "package/TextEncodingMark.h"

#include <algorithm>

#include "package/ControlSections.h"

namespace package {

TTextEncodingMark ReadTextEncodingMark(const std::vector<std::string>& sectionNames, std::string_view markData) {
    // Copies, not the shared constants themselves: a reference to an inline constant (std::find
    // takes one) leaves the LTO linker a section it cannot place.
    const std::string_view name = kTextEncodingSection, data = kTextEncodingData;
    if (std::find(sectionNames.begin(), sectionNames.end(), name) == sectionNames.end()) return TTextEncodingMark::None;
    return markData == data ? TTextEncodingMark::Utf8 : TTextEncodingMark::Damaged;
}

}  // namespace package
