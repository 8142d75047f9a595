#include "payload/PackageCheck.h"

#include "payload/Crc32c.h"
#include "payload/SectionIndex.h"
#include "platform/Os.h"

#include <vector>

using namespace section_index;

namespace {

// Below this the second thread costs more than it saves.
constexpr size_t kSplitFrom = 4 * 1024 * 1024;

// The digest of each section, the first half of every section summed on this thread and the
// second half on another: reading a large package is the longest wait before the window.
std::vector<uint32_t> SectionDigests(std::string_view b, const std::vector<TIndexedSection>& sections) {
    size_t total = 0;
    for (const TIndexedSection& s : sections) total += s.End() - s.offset;
    std::vector<uint32_t> first(sections.size()), second(sections.size());
    auto half = [&](bool upper, std::vector<uint32_t>& digests) {
        for (size_t n = 0; n < sections.size(); ++n) {
            const size_t length = sections[n].End() - sections[n].offset, middle = sections[n].offset + length / 2;
            digests[n] = upper ? Crc32c(0, b.data() + middle, sections[n].End() - middle)
                               : Crc32c(0, b.data() + sections[n].offset, middle - sections[n].offset);
        }
    };
    if (total >= kSplitFrom) {
        os::RunTogether([&] { half(false, first); }, [&] { half(true, second); });
    } else {
        half(false, first);
        half(true, second);
    }
    for (size_t n = 0; n < sections.size(); ++n) {
        const size_t length = sections[n].End() - sections[n].offset;
        first[n] = Crc32cCombine(first[n], second[n], length - length / 2);
    }
    return first;
}

}  // namespace

TPackageCheck CheckPackage(std::string_view b) {
    const TIndexReading reading = ReadSectionIndex(b);
    if (reading.state == TIndexState::Absent) return {};
    if (reading.state == TIndexState::Damaged) return {TPackageCondition::Damaged, reading.problem};
    const TSectionIndex& index = reading.index;
    if (ImageCrc(b.substr(0, index.imageEnd)) != index.imageCrc)
        return {TPackageCondition::Damaged, "the program image does not match its digest"};
    const std::vector<uint32_t> digests = SectionDigests(b, index.sections);
    for (size_t n = 0; n < index.sections.size(); ++n) {
        const TIndexedSection& s = index.sections[n];
        if (digests[n] != s.crc)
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
