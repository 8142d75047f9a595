/*
 * Checks a package against the digests in its section index. The program image is summed first,
 * then the sections, each as two halves whose CRCs are joined into one. The first mismatch becomes
 * the problem text that the user's message is built around.
 */
#include "payload/PackageCheck.h"

#include "payload/Crc32c.h"
#include "payload/SectionIndex.h"
#include "platform/Os.h"

#include <vector>

using namespace section_index;

namespace {

// Below this the second thread costs more than it saves.
constexpr size_t kSplitFrom = 4 * 1024 * 1024;
// Small enough to stay in the processor's cache between the copy and the sum.
constexpr size_t kPiece = 256 * 1024;

// The buffer must hold kPiece bytes. An empty part gives 0, the CRC's starting value.
uint32_t DigestOf(std::string_view part, const TPackageCopier& copy, std::vector<char>& buffer) {
    uint32_t crc = 0;
    for (size_t at = 0; at < part.size(); at += kPiece) {
        const std::string_view piece = part.substr(at, kPiece);
        copy(piece, buffer.data());
        crc = Crc32c(crc, buffer.data(), piece.size());
    }
    return crc;
}

// The digest of each section, the first half of every section summed on this thread and the
// second half on another: reading a large package is the longest wait before the window.
std::vector<uint32_t> SectionDigests(std::string_view b, const std::vector<TIndexedSection>& sections,
                                     const TPackageCopier& copy) {
    size_t total = 0;
    for (const TIndexedSection& s : sections) total += s.End() - s.offset;
    std::vector<uint32_t> first(sections.size()), second(sections.size());
    // Both halves may run at once, so each call has its own buffer and result vector; `copy` is
    // shared and must bear concurrent calls.
    auto half = [&](bool upper, std::vector<uint32_t>& digests) {
        std::vector<char> buffer(kPiece);
        for (size_t n = 0; n < sections.size(); ++n) {
            const std::string_view whole = b.substr(sections[n].offset, sections[n].End() - sections[n].offset);
            // An odd length leaves the extra byte in the upper half: 7 bytes split into 3 and 4.
            digests[n] = DigestOf(upper ? whole.substr(whole.size() / 2) : whole.substr(0, whole.size() / 2), copy,
                                  buffer);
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
        // The combine needs the upper half's length, rounded up as in the split: 7 - 7 / 2 = 4.
        first[n] = Crc32cCombine(first[n], second[n], length - length / 2);
    }
    return first;
}

}  // namespace

TPackageCheck CheckPackage(std::string_view b, const TPackageCopier& copy) {
    const TIndexReading reading = ReadSectionIndex(b);
    // The default value's condition is Plain, so a missing index is not reported as damage.
    if (reading.state == TIndexState::Absent) return {};
    if (reading.state == TIndexState::Damaged) return {TPackageCondition::Damaged, reading.problem};
    const TSectionIndex& index = reading.index;
    if (ImageCrc(b.substr(0, index.imageEnd)) != index.imageCrc)
        return {TPackageCondition::Damaged, "the program image does not match its digest"};
    const std::vector<uint32_t> digests = SectionDigests(b, index.sections, copy);
    // All sections are already summed here; going in index order names the lowest-numbered bad
    // one. Its name starts 4 bytes in, after the start word.
    for (size_t n = 0; n < index.sections.size(); ++n) {
        const TIndexedSection& s = index.sections[n];
        if (digests[n] != s.crc)
            return {TPackageCondition::Damaged, "section " + std::to_string(n + 1) + " \"" +
                                                    std::string(b.substr(s.offset + 4, s.nameLength)) +
                                                    "\" does not match its digest"};
    }
    return {TPackageCondition::Intact, std::string()};
}

// The problem is set in mid-sentence, so it carries no full stop. The text says nothing was
// extracted, so the check has to come before any extraction.
std::string DamagedPackageMessage(const TPackageCheck& check) {
    return "This package is damaged or incomplete: " + check.problem +
           ". Nothing has been extracted. Please download or copy the package again.";
}
