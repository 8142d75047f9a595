#include "package/TextEncodingMark.h"

#include <algorithm>

#include "package/ControlSections.h"

namespace package {

TTextEncodingMark ReadTextEncodingMark(const std::vector<std::string>& sectionNames,
                                       const std::function<std::string_view(const std::string&)>& dataOf) {
    const std::string name = kTextEncodingSection;
    if (std::find(sectionNames.begin(), sectionNames.end(), name) == sectionNames.end()) return TTextEncodingMark::None;
    return dataOf(name) == kTextEncodingData ? TTextEncodingMark::Utf8 : TTextEncodingMark::Damaged;
}

}  // namespace package
