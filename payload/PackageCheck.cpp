#include "payload/PackageCheck.h"

#include "payload/Crc32c.h"
#include "payload/SectionIndex.h"

using namespace section_index;

TPackageCheck CheckPackage(std::string_view b) {
    const TIndexReading reading = ReadSectionIndex(b);
    if (reading.state == TIndexState::Absent) return {};
    if (reading.state == TIndexState::Damaged) return {TPackageCondition::Damaged, reading.problem};
    const TSectionIndex& index = reading.index;
    if (ImageCrc(b.substr(0, index.imageEnd)) != index.imageCrc)
        return {TPackageCondition::Damaged, "the program image does not match its digest"};
    for (size_t n = 0; n < index.sections.size(); ++n) {
        const TIndexedSection& s = index.sections[n];
        if (Crc32c(0, b.data() + s.offset, s.End() - s.offset) != s.crc)
            return {TPackageCondition::Damaged, "section " + std::to_string(n + 1) + " \"" +
                                                    std::string(b.substr(s.offset + 4, s.nameLength)) +
                                                    "\" does not match its digest"};
    }
    return {TPackageCondition::Intact, std::string()};
}

std::string DamagedPackageMessage(const TPackageCheck& check) {
    return "This package is damaged or incomplete: " + check.problem +
           ". Nothing has been extracted. Please download or copy the package again.";
}
