// The archive and package writers: what they write reads back through the runtime's own
// code, and what the formats cannot carry is refused.
#include <gtest/gtest.h>

#include "extraction/Archive.h"
#include "builder/ArchiveWriter.h"
#include "builder/BuildError.h"
#include "builder/Encoders.h"
#include "builder/PackageWriter.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"
#include "tests/unit/TestFolder.h"

namespace {

// The explicit length 4 keeps the zero byte that would otherwise end the literal. The image is 64
// bytes long, and its third byte is nonzero so that a change to it shows.
const std::string kRuntime = std::string("MZ\x90\0", 4) + std::string(60, 'r');

// A key of 0 leaves the member unlocked.
ArchiveMemberSource Member(std::string name, std::string data, MemberMethod method, uint32_t key = 0) {
    ArchiveMemberSource m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.method = method;
    m.key = key;
    return m;
}

// 17 different lines in turn, so the text repeats every 534 bytes and comes to about 125 KB.
std::string Repetitive() {
    std::string s;
    for (int i = 0; i < 4000; ++i) s += "line " + std::to_string(i % 17) + " of a text that repeats\r\n";
    return s;
}

}  // namespace

TEST(ArchiveWriter, EveryMethodReadsBackWithItsChecksumAndLock) {
    const std::string texts[] = {"", "a", std::string(5000, '\x94'), Repetitive()};
    const MemberMethod methods[] = {MemberMethod::Stored, MemberMethod::Rle, MemberMethod::Lzh, MemberMethod::Auto};
    for (const std::string& text : texts) {
        for (MemberMethod method : methods) {
            for (uint32_t key : {0u, 0xDEADBEEFu}) {
                // The extraction call is given no folder, only the relative name m.txt, so this
                // one has to exist before it; a new one each round keeps an earlier round's file
                // from passing for this one's.
                TestFolder folder;
                ArchiveWriter writer;
                writer.Add(Member("m.txt", text, method, key));
                TMemoryStream stream(writer.Bytes());
                TArchive archive;
                // The key is not taken from the archive: the reader needs the same one the member
                // was written with.
                archive.Key = key;
                TStringList list;
                list.Add("m.txt");
                archive.ExpandArchiveStream(stream, &list);
                ASSERT_EQ(list.Count(), 1);
                EXPECT_EQ(ReadFile(folder.Path("m.txt")), text)
                    << "size " << text.size() << " method " << static_cast<int>(method) << " key " << key;
            }
        }
    }
}

TEST(ArchiveWriter, AutoTakesTheSmallestForm) {
    ArchiveWriter writer;
    // Read this reference only before the next Add: the members are kept in a vector, which may
    // move them as it grows.
    const auto& repetitive = writer.Add(Member("r", Repetitive(), MemberMethod::Auto));
    EXPECT_LT(repetitive.header.storedSize, static_cast<int32_t>(Repetitive().size()));
    EXPECT_NE(repetitive.header.method, 0);
    // Both encoders are run here separately, so the size Auto arrives at is checked against theirs
    // and not against its own report.
    const size_t lzh = EncodeLzh(Repetitive()).size(), rle = EncodeRle(Repetitive()).size();
    EXPECT_EQ(static_cast<size_t>(repetitive.header.storedSize), std::min(lzh, rle));
    const auto& tiny = writer.Add(Member("t", "x", MemberMethod::Auto));
    EXPECT_EQ(tiny.header.method, 0);  // nothing is smaller than one stored byte
}

// Stored plainly, these six bytes would carry a section start word into the package, where
// AddSection refuses it. Auto therefore has to take another form even where that one is not the
// smallest.
TEST(ArchiveWriter, AutoAvoidsMarkerWordsInStoredBytes) {
    ArchiveWriter writer;
    const auto& m = writer.Add(Member("p", "xSO!#y", MemberMethod::Auto));
    EXPECT_EQ(m.stored.find("SO!#"), std::string::npos);
}

TEST(ArchiveWriter, HeaderFields) {
    ArchiveWriter writer;
    writer.Add(Member("a", "abc", MemberMethod::Stored, 7));
    const std::string bytes = writer.Bytes();
    EXPECT_EQ(bytes.substr(5, 3), "NON");
    EXPECT_EQ(bytes[12], '\1');
    const auto& h = writer.Members()[0].header;
    // The key is added to the sum of the bytes: 97 + 98 + 99 = 294, then 7, gives 301.
    EXPECT_EQ(h.checksum, 294u + 7u);
    EXPECT_EQ(h.lockWord, 1);
    // The identifier stands in the archive's head and not with the member, so this method gets a
    // writer of its own.
    ArchiveWriter rle;
    rle.Add(Member("a", "abc", MemberMethod::Rle));
    EXPECT_EQ(rle.Bytes().substr(5, 3), "RLE");
    // The data is empty, so only the length of the name can be the cause.
    EXPECT_THROW(ArchiveWriter().Add(Member(std::string(40000, 'n'), "", MemberMethod::Stored)), EBuildError);
}

TEST(PackageWriter, MarksTheImageAndAppendsReadableSections) {
    TestFolder folder;
    PackageWriter package(kRuntime);
    package.AddSection("INFO.PAK", "info");
    package.AddSection("<root>\\a.txt", "");
    package.AddSection("<root>\\a.txt2", "two");
    package.SaveToFile(folder.Path("p.exe"));
    const std::string bytes = ReadFile(folder.Path("p.exe"));
    EXPECT_EQ(bytes.substr(0, 2), "MZ");
    // The mark is the third byte, 0x90 before and 0 now; the rest of the runtime stays as it was,
    // and the sections start right after it, at offset 64.
    EXPECT_EQ(bytes[2], '\0');
    EXPECT_EQ(bytes.substr(3, kRuntime.size() - 3), kRuntime.substr(3));
    // A section is start word, name, 0xB6, data, end word and name again, with nothing between
    // sections. The literal is split after \xB6 because the E of EO!# would be read as another hex
    // digit.
    EXPECT_EQ(bytes.substr(kRuntime.size()),
              "SO!#INFO.PAK\xB6infoEO!#INFO.PAKSO!#<root>\\a.txt\xB6" "EO!#<root>\\a.txtSO!#<root>\\a.txt2\xB6twoEO!#<root>\\a.txt2");
    TSectionImage image(bytes);
    ASSERT_EQ(image.SectionCount(), 3);
    // Sections are numbered from 1, so 3 is the last.
    EXPECT_EQ(image.SectionName(3), "<root>\\a.txt2");
    EXPECT_EQ(image.ReadSection("INFO.PAK"), "info");
    // This name begins with the whole of the previous one, which is accepted in this order; the
    // longer name first is refused, as the next test shows.
    EXPECT_EQ(image.ReadSection("<root>\\a.txt2"), "two");
}

TEST(PackageWriter, RefusesWhatWouldNotReadBack) {
    // In each case only the name or the data is at fault; the other is harmless.
    struct Case {
        const char* what;
        std::string name, data;
    } cases[] = {
        {"terminator in the name", "a\xB6" "b", "x"},
        {"start word in the name", "aSO!#", "x"},
        {"end word in the name", "EO!#", "x"},
        {"empty name", "", "x"},
        {"start word in the data", "n", "..SO!#.."},
        {"end word in the data", "n", "..EO!#.."},
        {"name used twice", "first", "x"},
        {"name beginning an earlier name", "fir", "x"},
    };
    for (const Case& c : cases) {
        // The last two cases need this section to be there already, and a new package each time
        // keeps cases from affecting one another.
        PackageWriter package(kRuntime);
        package.AddSection("first", "1");
        EXPECT_THROW(package.AddSection(c.name, c.data), EBuildError) << c.what;
        // A refused section leaves the package as it was, with the first one only.
        EXPECT_EQ(package.SectionCount(), 1u) << c.what;
    }
    EXPECT_THROW(PackageWriter(kRuntime + "EO!#"), EBuildError);
    // Two bytes leave no third one to mark.
    EXPECT_THROW(PackageWriter("MZ"), EBuildError);
}
