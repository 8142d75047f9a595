#include "window/PackageEncoding.h"

#include "package/ControlSections.h"
#include "package/SectionNameForm.h"
#include "payload/ExeMod.h"
#include "platform/TextEncoding.h"

package::TTextEncodingMark OwnTextEncodingMark(std::vector<std::string>& sectionNames) {
    sectionNames.clear();
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) sectionNames.push_back(SectionName(n));
    const package::TTextEncodingMark mark =
        package::ReadTextEncodingMark(sectionNames, SectionData(package::kTextEncodingSection));
    // From here on every name the program meets is the real one; data are found by the stored.
    if (mark == package::TTextEncodingMark::Utf8) {
        UseUtf8SectionNames();
        for (std::string& name : sectionNames) name = package::SectionNameFromStored(name);
    }
    return mark;
}

void ChooseTextEncoding() {
    std::vector<std::string> names;
    try {
        if (OwnTextEncodingMark(names) == package::TTextEncodingMark::Utf8) text::SetEncoding(text::Encoding::Utf8);
    } catch (const std::exception&) {  // reported where the package is loaded
    }
}
