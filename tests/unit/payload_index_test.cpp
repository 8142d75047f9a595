// Packages with the builder's section index: found without a scan, data free to hold marker
// words, and every damage or truncation caught by the digests.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "builder/BuildError.h"
#include "builder/PackageVerifier.h"
#include "builder/PackageWriter.h"
#include "builder/ArchiveWriter.h"
#include "payload/Crc32c.h"
#include "payload/ExeMod.h"
#include "payload/SectionIndex.h"
#include "platform/Os.h"
#include "TestFolder.h"

namespace {

// The pieces of a section: S and the name open it, T ends the name, and E with the same name
// closes it behind the data.
const std::string S = "SO!#";
const std::string E = "EO!#";
const std::string T = "\xB6";

// A runtime with a real PE header: e_lfanew at 0x3C points at "PE\0\0", a PE32+ optional header.
std::string Runtime() {
    // 512 zero bytes, so the header fields not set below read as zero.
    std::string image(0x200, '\0');
    image[0] = 'M', image[1] = 'Z', image[2] = '\x90';
    // Only the low byte is set; the other three are already zero, so the little-endian offset
    // reads as 0x80.
    image[0x3C] = '\x80';
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    // The optional header begins 24 bytes after the signature's start: 4 for the signature and 20
    // for the file header. The two bytes read as 0x020B, the PE32+ magic.
    image[0x80 + 24] = '\x0B', image[0x80 + 25] = '\x02';
    for (size_t i = 0x100; i < image.size(); ++i) image[i] = static_cast<char>('a' + i % 26);
    return image;
}

// Keeps the sections next to the package made from them, so that a test can compare what it reads
// with what was put in.
struct Built {
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> sections;
};

// Sections are added in list order, and readers number them from 1 in that order. The list is
// moved into the result only after the loop has used it.
Built Package(std::vector<std::pair<std::string, std::string>> sections) {
    PackageWriter writer(Runtime(), PackageLayout::Indexed);
    for (const auto& [name, data] : sections) writer.AddSection(name, data);
    return {writer.Release(), std::move(sections)};
}

// Covers an empty section, one of 70,000 bytes, and one whose data hold an opening for "ghost" and
// their own close word with a z behind it. A reader that went by marker words would be misled by
// that one, so tests using this sample depend on the index.
Built Sample() {
    return Package({{"INFO.PAK", "settings"},
                    {"<root>\\a.txt", ""},
                    {"<root>\\b.bin", "x" + S + "ghost" + T + "y" + E + "<root>\\b.bin" + "z"},
                    {"<root>\\c.bin", std::string(70000, 'c')}});
}

// The mark is four bytes followed by the directory's offset as 16 hex digits, so
// "0000000000000200" gives 512. It works only on an indexed package whose mark is undamaged.
uint64_t DirectoryOffset(const std::string& bytes) {
    return std::stoull(bytes.substr(section_index::kMarkOffset + 4, 16), nullptr, 16);
}

}  // namespace

TEST(PayloadIndex, SectionsComeFromTheIndexWhateverTheirDataHold) {
    const Built p = Sample();
    TSectionImage image(p.bytes);
    ASSERT_TRUE(image.Indexed());
    ASSERT_EQ(image.SectionCount(), 4);
    for (size_t i = 0; i < p.sections.size(); ++i) {
        // Section names are numbered from 1 while the vector starts at 0, hence the shift.
        EXPECT_EQ(image.SectionName(static_cast<int32_t>(i + 1)), p.sections[i].first);
        EXPECT_EQ(image.ReadSection(p.sections[i].first), p.sections[i].second);
        EXPECT_EQ(image.SectionData(p.sections[i].first), p.sections[i].second);
    }
    // Numbers just outside 1 to 4 give an empty name, not an error.
    EXPECT_EQ(image.SectionName(0), "");
    EXPECT_EQ(image.SectionName(5), "");
    // A name that is not in the index reads as empty, just like a section without data. The next
    // check shows that lookup respects letter case.
    EXPECT_EQ(image.ReadSection("ghost"), "");
    EXPECT_EQ(image.ReadSection("info.pak"), "");
    EXPECT_EQ(image.Check().condition, TPackageCondition::Intact);
    // The view points into the image itself: no copy.
    const std::string_view view = image.SectionData("<root>\\c.bin");
    // Both ends of the view are compared with the image's own buffer, so a view into a separate
    // copy would fail.
    EXPECT_GE(view.data(), image.Bytes().data());
    EXPECT_LE(view.data() + view.size(), image.Bytes().data() + image.Bytes().size());
}

// Without marker words in the data, a scanning reader sees the indexed package exactly as the
// index does: the mark and the directory hold no marker word and add no section.
TEST(PayloadIndex, ScanningReadersSeeTheSameSections) {
    const Built p = Package({{"DOCUMENT.PAK", "doc"}, {"INFO.PAK", "info"}, {"<root>\\x", std::string(3000, 'S')}});
    // Both searches take the first hit, so they agree only if nothing ahead of the first section,
    // the mark included, holds the open word.
    EXPECT_EQ(p.bytes.find(S), p.bytes.find(S + "DOCUMENT.PAK"));
    std::string unmarked = p.bytes;
    // The mark is zeroed in place at its full size, so no offset shifts. The directory stays
    // behind the sections, and the scan has to pass over it without finding a section.
    unmarked.replace(section_index::kMarkOffset, section_index::kMarkSize, section_index::kMarkSize, '\0');  // as linked
    TSectionImage indexed(p.bytes), scanned(unmarked);
    ASSERT_TRUE(indexed.Indexed());
    ASSERT_FALSE(scanned.Indexed());
    ASSERT_EQ(scanned.SectionCount(), indexed.SectionCount());
    for (int32_t n = 1; n <= indexed.SectionCount(); ++n) {
        EXPECT_EQ(scanned.SectionName(n), indexed.SectionName(n));
        EXPECT_EQ(scanned.ReadSection(indexed.SectionName(n)), indexed.ReadSection(indexed.SectionName(n)));
    }
    // With no mark at all the image counts as Plain; Damaged is for a package that shows signs of
    // an index that does not hold up.
    EXPECT_EQ(scanned.Check().condition, TPackageCondition::Plain);
}

TEST(PayloadIndex, WriterKeepsTheImageAndTheSectionsAsThePlainLayoutWritesThem) {
    // Without a layout argument the writer adds neither mark nor directory, which makes its output
    // the reference for the indexed one.
    PackageWriter plain(Runtime());
    PackageWriter indexed(Runtime(), PackageLayout::Indexed);
    for (PackageWriter* w : {&plain, &indexed}) {
        w->AddSection("INFO.PAK", "info");
        w->AddSection("<root>\\a", "a");
    }
    // Bytes leaves the writer usable, and the test goes on to add a section to the indexed one
    // below.
    const std::string a = plain.Bytes(), b = indexed.Bytes();
    const size_t mark = section_index::kMarkOffset, size = section_index::kMarkSize;
    EXPECT_EQ(b.substr(0, mark), a.substr(0, mark));
    // The mark overwrites bytes of the runtime instead of being inserted, so everything behind it
    // keeps its offset. The directory then begins exactly where the plain package ends.
    EXPECT_EQ(b.substr(mark + size, a.size() - mark - size), a.substr(mark + size));
    EXPECT_EQ(DirectoryOffset(b), a.size());
    EXPECT_EQ(b.substr(a.size(), 4), "TSDX");
    // Adding after the bytes were taken moves the directory behind the new section.
    indexed.AddSection("<root>\\b", "b");
    TSectionImage image(indexed.Bytes());
    ASSERT_EQ(image.SectionCount(), 3);
    EXPECT_EQ(image.ReadSection("<root>\\b"), "b");
    EXPECT_EQ(image.Check().condition, TPackageCondition::Intact);
}

// Check judges only whether the package is whole, so zero sections pass here; VerifyPackage
// reports the same package as holding no sections.
TEST(PayloadIndex, NoSectionsAtAllIsStillAnIntactIndexedPackage) {
    const Built p = Package({});
    TSectionImage image(p.bytes);
    EXPECT_TRUE(image.Indexed());
    EXPECT_EQ(image.SectionCount(), 0);
    EXPECT_EQ(image.Check().condition, TPackageCondition::Intact);
}

// Every single flipped byte of the package is caught, whichever part it falls in.
TEST(PayloadIndex, EveryFlippedByteIsCaught) {
    const Built p = Package({{"INFO.PAK", "info"}, {"<root>\\a.txt", "abc"}});
    const size_t directory = DirectoryOffset(p.bytes);
    for (size_t at = 0; at < p.bytes.size(); ++at) {
        std::string damaged = p.bytes;
        // XOR with a nonzero value changes every byte. For a hex digit the result is no longer a
        // hex digit ('3' becomes '#'), so the damage cannot pass as a mere change of letter case.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        const TPackageCheck check = TSectionImage(damaged).Check();
        // Positions in the PE32+ header: the checksum is 64 bytes into the optional header, at
        // 216. The data directories start 112 bytes in with 8 bytes each, so the fifth one, the
        // certificate entry, is at 296.
        const size_t checksum = 0x80 + 24 + 64, certificates = 0x80 + 24 + 112 + 32;
        const bool signingField = (at >= checksum && at < checksum + 4) || (at >= certificates && at < certificates + 8);
        // Signing rewrites these 4 and 8 bytes, so the digests must leave them out and a flip
        // there has to go unnoticed.
        if (signingField) {
            EXPECT_EQ(check.condition, TPackageCondition::Intact) << at;
        } else {
            EXPECT_EQ(check.condition, TPackageCondition::Damaged) << "flipped byte at " << at << " of " << p.bytes.size()
                                                                   << " (directory at " << directory << ")";
            EXPECT_FALSE(check.problem.empty());
        }
        // Stops at the first wrong byte, as one broken rule could otherwise print a failure for
        // each position in the package.
        if (HasFailure()) return;
    }
}

// A package of several megabytes is summed in two halves at once: a flip in either half of
// any section, or next to the middle, still names that section.
TEST(PayloadIndex, LargePackagesAreCheckedInHalvesAndMissNothing) {
    // An odd length cannot be split evenly, so the two halves differ in size; the middle used
    // below is 2,500,000 bytes into the data.
    const std::string big(5'000'001, 'b');
    const Built p = Package({{"INFO.PAK", "info"}, {"<root>\\big.bin", big}, {"<root>\\small.txt", "abc"}});
    ASSERT_EQ(TSectionImage(p.bytes).Check().condition, TPackageCondition::Intact);
    const size_t start = p.bytes.find(big), middle = start + big.size() / 2;
    TestFolder folder;
    // The last position is searched from the back because the runtime's filler letters hold "abc"
    // as well, first at offset 260.
    for (size_t at : {start, middle - 1, middle, middle + 1, start + big.size() - 1, p.bytes.rfind("abc")}) {
        std::string damaged = p.bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        // In memory, and mapped from a file (whose sections the check reads from the file).
        std::ofstream(os::NativePath(folder.Path("damaged.exe")), std::ios::binary) << damaged;
        for (const TPackageCheck& check : {TSectionImage(damaged).Check(),
                                           TSectionImage(os::MappedFile::OpenRead(folder.Path("damaged.exe"))).Check()}) {
            EXPECT_EQ(check.condition, TPackageCondition::Damaged) << at;
            // Problems name sections by their number from 1: big.bin was added second and
            // small.txt third.
            EXPECT_NE(check.problem.find(at == p.bytes.rfind("abc") ? "section 3" : "section 2"), std::string::npos)
                << at << ": " << check.problem;
        }
    }
    std::ofstream(os::NativePath(folder.Path("intact.exe")), std::ios::binary) << p.bytes;
    const TSectionImage mapped(os::MappedFile::OpenRead(folder.Path("intact.exe")));
    EXPECT_EQ(mapped.Check().condition, TPackageCondition::Intact);
    const std::string_view part = mapped.SectionData("<root>\\big.bin").substr(123, 300'000);
    // CopyBytes fills memory the caller provides, so the buffer gets the full length of the view
    // first.
    std::string copied(part.size(), '\0');
    mapped.CopyBytes(part, copied.data());
    EXPECT_EQ(copied, part);
}

TEST(PayloadIndex, TruncationAnywhereIsCaughtAndTrailingBytesAreNot) {
    const Built p = Sample();
    const size_t directory = DirectoryOffset(p.bytes);
    // The cuts leave the bare runtime, 3 bytes of the first open word, all but the last byte
    // before the directory, everything except the directory, its first 10 bytes, and all but the
    // very last byte. The mark lies inside the runtime and survives each cut, which is how even
    // the bare runtime is known to be incomplete.
    const size_t cuts[] = {Runtime().size(), Runtime().size() + 3, directory - 1, directory, directory + 10,
                           p.bytes.size() - 1};
    for (size_t cut : cuts) {
        const TPackageCheck check = TSectionImage(p.bytes.substr(0, cut)).Check();
        EXPECT_EQ(check.condition, TPackageCondition::Damaged) << cut;
        EXPECT_NE(check.problem.find("incomplete"), std::string::npos) << cut << ": " << check.problem;
    }
    // A code-signing tool rewrites the PE checksum and the certificate entry and appends its
    // signature behind everything: the package still checks.
    std::string signedPackage = p.bytes + std::string(5, '\0') + "signature" + S + "notasection" + T;
    // This and the next replacement hit exactly the two ranges that EveryFlippedByteIsCaught
    // exempts; their lengths match the fields, so nothing behind them moves.
    signedPackage.replace(0x80 + 24 + 64, 4, std::string("\x12\x34\x56\x78", 4));
    signedPackage.replace(0x80 + 24 + 112 + 32, 8, std::string("\x00\x10\x00\x00\x20\x00\x00\x00", 8));
    TSectionImage image(signedPackage);
    EXPECT_EQ(image.Check().condition, TPackageCondition::Intact);
    // The appended bytes contain an open word and a name, yet the count stays at 4 because it
    // comes from the index.
    EXPECT_EQ(image.SectionCount(), 4);
}

TEST(PayloadIndex, ADamagedIndexLeavesThePackageToTheScan) {
    const Built p = Package({{"INFO.PAK", "info"}, {"<root>\\a.txt", "abc"}});
    const size_t directory = DirectoryOffset(p.bytes);
    // Each row overwrites one byte of the mark or the directory. The checksum row picks its digit
    // by the one already there, so the byte is certain to change.
    struct Case {
        const char* what;
        size_t at;
        char byte;
    } cases[] = {
        {"mark digit not hex", section_index::kMarkOffset + 10, 'G'},
        {"directory magic", directory, 'X'},
        {"count", directory + 11, '7'},
        {"name length", directory + 36 + 3, '9'},
        {"directory checksum", p.bytes.size() - 1, p.bytes.back() == '0' ? '1' : '0'},
    };
    for (const Case& c : cases) {
        std::string damaged = p.bytes;
        damaged[c.at] = c.byte;
        TSectionImage image(damaged);
        EXPECT_FALSE(image.Indexed()) << c.what;
        // Falling back to the scan does not hide the damage: the image is no longer Indexed, but
        // Check still reports Damaged and not Plain.
        EXPECT_EQ(image.Check().condition, TPackageCondition::Damaged) << c.what;
        // The scan can recover both sections because their data hold no marker words; the data in
        // Sample would not allow this check.
        EXPECT_EQ(image.SectionCount(), 2) << c.what;
        EXPECT_EQ(image.ReadSection("<root>\\a.txt"), "abc") << c.what;
    }
}

TEST(PayloadIndex, WriterRefusesWhatTheRuntimeWouldNotRead) {
    // This image is only 43 bytes long, and the constructor itself refuses it, before any section
    // is added.
    EXPECT_THROW(PackageWriter(std::string("MZ\x90", 3) + std::string(40, '\0'), PackageLayout::Indexed), EBuildError)
        << "no room for the mark";
    PackageWriter writer(Runtime(), PackageLayout::Indexed);
    // The prefix "<root>\" counts towards the limit with its 7 characters. This name is therefore
    // 7 too long, and the next one, shortened by 7, is exactly as long as allowed.
    EXPECT_THROW(writer.AddSection("<root>\\" + std::string(kMaxSectionNameLength, 'n'), "x"), EBuildError);
    EXPECT_NO_THROW(writer.AddSection("<root>\\" + std::string(kMaxSectionNameLength - 7, 'n'), S + E));
    // The refused section must leave no trace: the writer goes on working and its package checks
    // as intact.
    EXPECT_EQ(TSectionImage(writer.Bytes()).Check().condition, TPackageCondition::Intact);
}

// verify reports what the runtime would refuse to start: no sections, a package cut short
// (to its bare runtime, too) and a digest that does not match.
TEST(PayloadIndex, VerifyReportsMissingSectionsTruncationAndDamage) {
    ArchiveMemberSource info;
    info.name = "info.txt";
    info.data = "Title\r\n";
    // Stored keeps the text uncompressed, so "Title" can be found in the finished package and one
    // of its letters changed.
    info.method = MemberMethod::Stored;
    PackageWriter writer(Runtime(), PackageLayout::Indexed);
    writer.AddSection("INFO.PAK", SingleMemberArchive(info));
    const std::string good = writer.Release();
    // An empty list means no problems; the undamaged package has to pass first, or the failures
    // below would prove nothing.
    ASSERT_TRUE(VerifyPackage(good).empty());
    std::string flipped = good;
    flipped[good.find("Title")] = 't';
    const struct {
        const char* what;
        std::string package;
        const char* expected;
    } cases[] = {
        {"plain, no sections", Runtime().replace(2, 1, 1, '\0'), "holds no sections"},
        {"indexed, no sections", Package({}).bytes, "holds no sections"},
        {"cut to its runtime", good.substr(0, Runtime().size()), "incomplete"},
        {"cut inside the directory", good.substr(0, good.size() - 5), "incomplete"},
        {"flipped byte", flipped, "does not match its digest"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = VerifyPackage(c.package);
        std::string all;
        // The problems are joined before searching, so the expected text may stand in any of them
        // and further reports do no harm.
        for (const std::string& p : problems) all += p + "\n";
        EXPECT_NE(all.find(c.expected), std::string::npos) << c.what << ":\n" << all;
    }
}

TEST(Crc32c, KnownValuesAndBothWaysAgree) {
    // The published CRC-32C check value. Unlike the comparisons further down, these fixed values
    // would expose an error that both implementations share.
    EXPECT_EQ(Crc32c(0, "123456789", 9), 0xE3069283u);
    EXPECT_EQ(Crc32cTable(0, std::string(32, '\0').data(), 32), 0x8A9136AAu);
    EXPECT_EQ(Crc32cTable(0, std::string(32, '\xFF').data(), 32), 0x62A8AB43u);
    EXPECT_EQ(Crc32c(0, "", 0), 0u);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(5);
    // 53,248 bytes, enough for the largest case: 50,020 bytes from offset 7 end at 50,027.
    std::string data(3 * 8192 * 2 + 4096, '\0');
    for (char& c : data) c = static_cast<char>(random());
    // The odd offsets start the data at different alignments, which a reader working in whole
    // words has to handle.
    for (size_t offset : {0u, 1u, 3u, 7u}) {
        // Past 768 and 24,576 bytes the hardware way splits the data into three lanes.
        for (size_t size : {0u, 1u, 5u, 8u, 9u, 63u, 64u, 1000u, 4096u, 3u * 256, 3u * 256 + 13, 3u * 8192 - 8,
                            3u * 8192 * 2 + 3 * 256 + 100}) {
            const char* p = data.data() + offset;
            const uint32_t whole = Crc32cTable(0, p, size);
            // Feeding the first part's sum into the second call must equal one pass over
            // everything; 1000 bytes are split into 333 and 667. Sizes 0 and 1 make the first part
            // empty.
            EXPECT_EQ(Crc32c(Crc32c(0, p, size / 3), p + size / 3, size - size / 3), whole) << offset << "+" << size;
            // Here both parts are summed from 0, independently of each other, and joined
            // afterwards. The combine step needs the length of the second part, not of the first.
            EXPECT_EQ(Crc32cCombine(Crc32c(0, p, size / 3), Crc32c(0, p + size / 3, size - size / 3), size - size / 3),
                      whole)
                << offset << "+" << size;
            // The hardware version is called directly only where the processor supports it;
            // elsewhere the table results stand alone.
            if (Crc32cHasHardware()) {
                EXPECT_EQ(Crc32cHardware(0, p, size), whole) << offset << "+" << size;
            }
        }
    }
}
