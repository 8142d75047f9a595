// A member that fails never harms a file that stood at its output path; damaged archives
// end in their exception without touching what is on disk.
#include <gtest/gtest.h>

#include "archive/Archive.h"
#include "builder/ArchiveWriter.h"
#include "platform/Stream.h"
#include "tests/unit/TestFolder.h"

namespace {

class FixedSpaceArchive : public TArchive {
protected:
    int64_t DriveFreeBytes(int) override { return 1 << 20; }
};

void UseCopyingHandler(TArchive& archive) {
    archive.OnExpand = [](TStream& dest, TStream& source, int32_t size, int32_t, const std::string&,
                          uint32_t& checksum) {
        std::string bytes(static_cast<size_t>(size), '\0');
        source.ReadBuffer(bytes.data(), bytes.size());
        dest.WriteBuffer(bytes.data(), bytes.size());
        checksum = archive_format::ByteSum(bytes);
    };
}

// One member "out.txt" holding "new content", changed by `damage`.
std::string Archive(const std::function<void(ArchiveWriter&, EncodedMember&)>& damage) {
    ArchiveWriter writer;
    ArchiveMemberSource source;
    source.name = "out.txt";
    source.data = "new content";
    source.attributes = os::kAttrArchive;
    EncodedMember& member = writer.Add(source);
    damage(writer, member);
    return writer.Bytes();
}

void MakeCustom(ArchiveWriter& writer, EncodedMember& member) {
    member.header.method = archive_format::kMethodCustom;
    writer.SetCompressId("CUS");
}

struct FailureCase {
    const char* what;
    std::string bytes;
    uint32_t key;
    const char* className;
    bool newFileStays;  // where nothing stood before
};

std::vector<FailureCase> FailureCases() {
    return {
        {"bad checksum",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             m.header.checksum += 1;
         }),
         0, "EBadChecksum", true},
        {"locked, no key",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             m.header.lockWord = 1;
         }),
         0, "EInvalidKey", false},
        {"locked, wrong key",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             m.header.lockWord = 1;
             m.header.checksum += 5;
         }),
         4, "EInvalidKey", false},
        {"stored data cut short", Archive([](ArchiveWriter&, EncodedMember& m) { m.stored.resize(4); }), 0,
         "EReadError", true},
        {"stored size far beyond the data",
         Archive([](ArchiveWriter&, EncodedMember& m) { m.header.storedSize = 0x7FFFFFFF; }), 0, "EReadError", true},
        {"custom data cut short",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             m.stored.resize(3);
         }),
         0, "EReadError", true},
    };
}

std::string ExpandOutTxt(TArchive& archive, const std::string& bytes) {
    TMemoryStream stream(bytes);
    TStringList list;
    list.Add("out.txt");
    try {
        archive.ExpandArchiveStream(stream, &list);
    } catch (const Exception& e) {
        EXPECT_EQ(list.Count(), 1);
        return e.ClassName();
    }
    return "";
}

}  // namespace

TEST(ArchiveFaults, FailedMemberLeavesAnExistingFileAlone) {
    for (const FailureCase& c : FailureCases()) {
        TestFolder folder;
        WriteFile(folder.Path("out.txt"), "precious");
        FixedSpaceArchive archive;
        UseCopyingHandler(archive);
        archive.Key = c.key;
        EXPECT_EQ(ExpandOutTxt(archive, c.bytes), c.className) << c.what;
        EXPECT_EQ(ReadFile(folder.Path("out.txt")), "precious") << c.what;
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.txt"}) << c.what << ": stray temporary file";
    }
}

TEST(ArchiveFaults, FailedMemberWithNothingBeforeKeepsTheDocumentedOutcome) {
    for (const FailureCase& c : FailureCases()) {
        TestFolder folder;
        FixedSpaceArchive archive;
        UseCopyingHandler(archive);
        archive.Key = c.key;
        EXPECT_EQ(ExpandOutTxt(archive, c.bytes), c.className) << c.what;
        EXPECT_EQ(os::FileExists(folder.Path("out.txt")), c.newFileStays) << c.what;
        EXPECT_EQ(folder.Files().size(), c.newFileStays ? 1u : 0u) << c.what;
    }
}

TEST(ArchiveFaults, SuccessfulMemberReplacesTheFileWithItsDateAndAttributes) {
    TestFolder folder;
    WriteFile(folder.Path("out.txt"), "old, and longer than the new content");
    FixedSpaceArchive archive;
    const uint32_t date = (uint32_t{(1999 - 1980) << 9 | 12 << 5 | 31} << 16) | (23 << 11 | 59 << 5 | 29);
    const std::string bytes = Archive([&](ArchiveWriter&, EncodedMember& m) {
        m.header.fileDate = date;
        m.header.attributes = os::kAttrReadOnly;
    });
    EXPECT_EQ(ExpandOutTxt(archive, bytes), "");
    EXPECT_EQ(ReadFile(folder.Path("out.txt")), "new content");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.txt"});
    uint32_t seen = 0;
    ASSERT_TRUE(os::GetLastWriteTimeDos(folder.Path("out.txt"), seen));
    EXPECT_EQ(seen, date);
    EXPECT_NE(os::GetAttributes(folder.Path("out.txt")) & os::kAttrReadOnly, 0u);
}

TEST(ArchiveFaults, DamagedArchivesNeverGrowMemoryOrLoseFiles) {
    auto damaged = [](std::function<void(EncodedMember&)> change) {
        ArchiveWriter writer;
        ArchiveMemberSource a;
        a.name = "out.txt";
        a.data = "aaaa";
        change(writer.Add(a));
        ArchiveMemberSource b = a;
        b.name = "second.txt";
        writer.Add(b);
        writer.SetTotalSize(0x7FFFFFFF);
        return writer.Bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> written;
    } cases[] = {
        {"negative name length", damaged([](EncodedMember& m) { m.header.nameLength = -1; }), {}},
        {"negative stored size", damaged([](EncodedMember& m) { m.header.storedSize = -29; }), {}},
        {"huge name length", damaged([](EncodedMember& m) { m.header.nameLength = 0x7FFF; }), {}},
        {"huge expanded size of an empty member",
         damaged([](EncodedMember& m) {
             m.header.storedSize = 0;
             m.stored.clear();
             m.header.expandedSize = 0x7FFFFFFF;
         }),
         {}},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        WriteFile(folder.Path("out.txt"), "precious");
        FixedSpaceArchive archive;
        TMemoryStream stream(c.bytes);
        TStringList list;
        archive.ListArchiveStream(stream, list);
        std::string thrown;
        try {
            archive.ExpandArchiveStream(stream, &list);
        } catch (const Exception& e) {
            thrown = e.ClassName();
        }
        if (!thrown.empty()) {
            EXPECT_EQ(thrown, "EInsufficientDiskSpace") << c.what;
        }
        EXPECT_EQ(ReadFile(folder.Path("out.txt")), "precious") << c.what;
    }
}
