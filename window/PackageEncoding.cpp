#include "window/PackageEncoding.h"

#include "package/ControlSections.h"
#include "payload/ExeMod.h"
#include "platform/TextEncoding.h"

package::TTextEncodingMark OwnTextEncodingMark(std::vector<std::string>& sectionNames) {
    sectionNames.clear();
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) sectionNames.push_back(SectionName(n));
    const package::TTextEncodingMark mark =
        package::ReadTextEncodingMark(sectionNames, SectionData(package::kTextEncodingSection));
    if (mark == package::TTextEncodingMark::Damaged) return mark;
    // From here on every name the program meets is the real one, in its UTF-8; data are found
    // by the stored.
    UseProgramSectionNames(mark == package::TTextEncodingMark::Utf8 ? text::Encoding::Utf8 : text::Encoding::Ansi);
    sectionNames.clear();
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) sectionNames.push_back(SectionName(n));
    return mark;
}
