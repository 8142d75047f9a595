#include "window/PackageEncoding.h"

#include "package/ControlSections.h"
#include "payload/ExeMod.h"
#include "platform/TextEncoding.h"

package::TTextEncodingMark OwnTextEncodingMark(std::vector<std::string>& sectionNames) {
    sectionNames.clear();
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) sectionNames.push_back(SectionName(n));
    return package::ReadTextEncodingMark(sectionNames, SectionData(package::kTextEncodingSection));
}

void ChooseTextEncoding() {
    std::vector<std::string> names;
    try {
        if (OwnTextEncodingMark(names) == package::TTextEncodingMark::Utf8) text::SetEncoding(text::Encoding::Utf8);
    } catch (const std::exception&) {  // reported where the package is loaded
    }
}
