// A member that fails is never installed: it leaves no file at its output path and never
// harms a file that stood there; damaged archives end in their exception without touching
// what is on disk.
#include <gtest/gtest.h>

#include "extraction/Archive.h"
#include "builder/ArchiveWriter.h"
#include "platform/Stream.h"
#include "tests/unit/TestFolder.h"

namespace {

// Reports 1 MiB (1048576 bytes) free whatever the drive, so results don't depend on the machine's
// disk. A member declaring 900000 bytes still fits and must fail for its data; one declaring
// 0x7FFFFFFF does not fit.
class FixedSpaceArchive : public TArchive {
protected:
    int64_t DriveFreeBytes(int) override { return 1 << 20; }
};

// Installs the handler that expands the custom members below. It copies `size` bytes unchanged and
// hands back their byte sum through `checksum`, which the archive can hold against the member
// header. ReadBuffer insists on the full count, so a source that runs out raises EReadError here.
void UseCopyingHandler(TArchive& archive) {
    archive.OnExpand = [](TStream& dest, TStream& source, int32_t size, int32_t, const std::string&,
                          uint32_t& checksum) {
        std::string bytes(static_cast<size_t>(size), '\0');
        source.ReadBuffer(bytes.data(), bytes.size());
        dest.WriteBuffer(bytes.data(), bytes.size());
        checksum = archive_format::ByteSum(bytes);
    };
}

// One member "out.txt" holding `data` (by default "new content") in `method`, changed by `damage`.
std::string Archive(const std::function<void(ArchiveWriter&, EncodedMember&)>& damage,
                    MemberMethod method = MemberMethod::Stored, std::string data = "new content") {
    // The member is encoded by Add first and damaged afterwards, so `damage` edits the finished
    // header and stored bytes, and what it leaves alone still describes the undamaged member.
    // Bytes() has to come last to pick up the changes.
    ArchiveWriter writer;
    ArchiveMemberSource source;
    source.name = "out.txt";
    source.data = std::move(data);
    source.attributes = os::kAttrArchive;
    source.method = method;
    EncodedMember& member = writer.Add(source);
    damage(writer, member);
    return writer.Bytes();
}

// Text long enough for several blocks, and the stored data of a member cut to `keep` bytes.
const std::string kLongText = [] {
    // Multiplying by 7919 modulo 1000 makes the numbers jump (0, 919, 838, ...), so neighbouring
    // lines differ. The loop stops after the line that reaches 30000 bytes, so the last line is
    // whole and the text may be slightly longer.
    std::string s;
    for (int i = 0; s.size() < 30000; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the new content\n";
    return s;
}();
// Shortens the data and the declared stored size together, so header and stream still agree and
// the shortage shows up only while decoding. Resizing `stored` alone leaves the header promising
// more than the stream holds, which the stored and custom cases below expect as EReadError.
void CutTo(EncodedMember& m, size_t keep) {
    m.stored.resize(keep);
    m.header.storedSize = static_cast<int32_t>(keep);
}

// Turns a member into a custom one after encoding. Both places must change: the method in the
// member header and the identifier in the archive header. Callers use it on stored members, whose
// bytes are the plain data, so a handler that merely copies restores them.
void MakeCustom(ArchiveWriter& writer, EncodedMember& member) {
    member.header.method = static_cast<uint8_t>(TMethod::Custom);
    writer.SetCompressId("CUS");
}

// One damaged archive and its expected outcome: `key` is given to the archive before expansion,
// `className` is compared with the ClassName() of the exception raised, and `what` labels a
// failing check.
struct FailureCase {
    const char* what;
    std::string bytes;
    uint32_t key;
    const char* className;
};

// Shared by the two tests that follow, so a case added here is tried both with and without a file
// already at the output path. A case must therefore raise; one that expands would not match its
// class name.
std::vector<FailureCase> FailureCases() {
    return {
        {"bad checksum",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             // The handler returns the true byte sum, one less than the header now claims, so the
             // data arrive complete and only the comparison fails.
             m.header.checksum += 1;
         }),
         0, "EBadChecksum"},
        {"locked, no key",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             // A nonzero lock word marks the member as locked. The key for this case is 0, meaning
             // none, so EInvalidKey is expected although data and checksum are intact.
             m.header.lockWord = 1;
         }),
         0, "EInvalidKey"},
        {"locked, wrong key",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             m.header.lockWord = 1;
             // The checksum of a locked member is its byte sum plus the key. Adding 5 makes this
             // one look locked with key 5, while the case supplies 4. The sums differ by 1, and
             // because the member is locked that counts as EInvalidKey, not EBadChecksum.
             m.header.checksum += 5;
         }),
         4, "EInvalidKey"},
        {"stored data cut short", Archive([](ArchiveWriter&, EncodedMember& m) { m.stored.resize(4); }), 0,
         "EReadError"},
        {"stored size far beyond the data",
         Archive([](ArchiveWriter&, EncodedMember& m) { m.header.storedSize = 0x7FFFFFFF; }), 0, "EReadError"},
        {"custom data cut short",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             MakeCustom(w, m);
             // The header still declares the 11 bytes of "new content" while 3 are left, so the
             // read inside the handler fails.
             m.stored.resize(3);
         }),
         0, "EReadError"},
        {"LZH, bad checksum", Archive([](ArchiveWriter&, EncodedMember& m) { m.header.checksum ^= 1; }, MemberMethod::Lzh, kLongText),
         0, "EBadChecksum"},
        {"LZH data cut short, after whole blocks went out",
         Archive([](ArchiveWriter&, EncodedMember& m) { CutTo(m, m.stored.size() * 3 / 4); }, MemberMethod::Lzh, kLongText),
         0, "EDamagedMember"},
        {"LZH, 64 bytes declaring 900000",
         Archive([](ArchiveWriter&, EncodedMember& m) { m.header.expandedSize = 900000; }, MemberMethod::Lzh,
                 std::string(64, 'x')),
         0, "EDamagedMember"},
        {"LZH declaring a negative size, checksum of nothing",
         Archive([](ArchiveWriter& w, EncodedMember& m) {
             // The declared total is far beyond the 1 MiB reported free, yet the expected class is
             // EDamagedMember: the total by itself must not end the expansion before the member is
             // judged.
             w.SetTotalSize(0x7FFFFFFF);
             m.header.expandedSize = -44;
             // 0 is the byte sum of no bytes. A decoder that wrote nothing for the negative size
             // would pass the checksum test, so the size itself has to be refused.
             m.header.checksum = 0;
         }, MemberMethod::Lzh, kLongText),
         0, "EDamagedMember"},
        {"RLE expanding past its declared size",
         Archive([](ArchiveWriter&, EncodedMember& m) { m.header.expandedSize -= 1; }, MemberMethod::Rle,
                 std::string(50000, 'r')),
         0, "EDamagedMember"},
        {"RLE ending before its declared size",
         Archive([](ArchiveWriter&, EncodedMember& m) { CutTo(m, m.stored.size() - 3); }, MemberMethod::Rle, kLongText),
         0, "EDamagedMember"},
    };
}

// Expands just out.txt and turns the outcome into a string: the exception's class name, or "" when
// nothing was raised. Exceptions not derived from Exception pass through and fail the test.
std::string ExpandOutTxt(TArchive& archive, const std::string& bytes) {
    TMemoryStream stream(bytes);
    TStringList list;
    list.Add("out.txt");
    try {
        archive.ExpandArchiveStream(stream, &list);
    } catch (const Exception& e) {
        // The caller's list must survive a failure with its one name still in it.
        EXPECT_EQ(list.Count(), 1);
        return e.ClassName();
    }
    return "";
}

}  // namespace

TEST(ArchiveFaults, FailedMemberLeavesAnExistingFileAlone) {
    for (const FailureCase& c : FailureCases()) {
        // A new folder for each case keeps leftovers of one failure from hiding or causing
        // another.
        TestFolder folder;
        WriteFile(folder.Path("out.txt"), "precious");
        FixedSpaceArchive archive;
        UseCopyingHandler(archive);
        archive.Key = c.key;
        EXPECT_EQ(ExpandOutTxt(archive, c.bytes), c.className) << c.what;
        EXPECT_EQ(ReadFile(folder.Path("out.txt")), "precious") << c.what;
        // Comparing the whole directory, not just out.txt, also catches a partly written file left
        // under another name.
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.txt"}) << c.what << ": stray temporary file";
    }
}

TEST(ArchiveFaults, FailedMemberWithNothingBeforeLeavesNothing) {
    for (const FailureCase& c : FailureCases()) {
        TestFolder folder;
        FixedSpaceArchive archive;
        UseCopyingHandler(archive);
        archive.Key = c.key;
        EXPECT_EQ(ExpandOutTxt(archive, c.bytes), c.className) << c.what;
        EXPECT_FALSE(os::FileExists(folder.Path("out.txt"))) << c.what;
        // Stronger than the check before it: no file of whatever name may remain.
        EXPECT_TRUE(folder.Files().empty()) << c.what;
    }
}

TEST(ArchiveFaults, SuccessfulMemberReplacesTheFileWithItsDateAndAttributes) {
    TestFolder folder;
    // At 36 bytes against 11, writing over the old file without shortening it would leave a
    // visible tail.
    WriteFile(folder.Path("out.txt"), "old, and longer than the new content");
    FixedSpaceArchive archive;
    // A DOS timestamp: the high word packs year since 1980, month and day, the low word hour,
    // minute and seconds halved. This is 31 December 1999, 23:59:58, or 0x279FBF7D; 29 stands for
    // 58 seconds because the format counts in steps of two.
    const uint32_t date = (uint32_t{(1999 - 1980) << 9 | 12 << 5 | 31} << 16) | (23 << 11 | 59 << 5 | 29);
    const std::string bytes = Archive([&](ArchiveWriter&, EncodedMember& m) {
        m.header.fileDate = date;
        m.header.attributes = os::kAttrReadOnly;
    });
    EXPECT_EQ(ExpandOutTxt(archive, bytes), "");
    EXPECT_EQ(ReadFile(folder.Path("out.txt")), "new content");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.txt"});
    uint32_t seen = 0;
    // Asserted, because `seen` means nothing if the date could not be read.
    ASSERT_TRUE(os::GetLastWriteTimeDos(folder.Path("out.txt"), seen));
    EXPECT_EQ(seen, date);
    // Tests the single bit, since the file system may report further attributes beside it.
    EXPECT_NE(os::GetAttributes(folder.Path("out.txt")) & os::kAttrReadOnly, 0u);
}

TEST(ArchiveFaults, DamagedArchivesNeverGrowMemoryOrLoseFiles) {
    // Damages the first of two members, so the second shows whether expansion runs on from a wrong
    // position. `change` works on the reference from Add before the next Add is made.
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
             // 2147483647 bytes are declared with no data behind them. This cannot fit in 1 MiB,
             // which is why EInsufficientDiskSpace is an accepted outcome below.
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
        // The names found here become the selection for the expansion. The stream is not rewound
        // in between, so ExpandArchiveStream has to find its own starting position.
        archive.ListArchiveStream(stream, list);
        std::string thrown;
        try {
            archive.ExpandArchiveStream(stream, &list);
        } catch (const Exception& e) {
            thrown = e.ClassName();
        }
        // Ending quietly is accepted as well as this one exception. Either way the existing file
        // must be unchanged.
        if (!thrown.empty()) {
            EXPECT_EQ(thrown, "EInsufficientDiskSpace") << c.what;
        }
        EXPECT_EQ(ReadFile(folder.Path("out.txt")), "precious") << c.what;
    }
}

// An LZH member whose data stop well before its stored size, with a whole member entry in the
// rest: listing seeks over the stored size and sees one member, and so must expansion.
TEST(ArchiveFaults, MemberHiddenInAnotherMembersDataIsNeverExpanded) {
    ArchiveWriter hidden;
    ArchiveMemberSource h;
    h.name = "hidden.txt";
    h.data = "hidden";
    hidden.Add(h);
    // Dropping the archive header leaves a bare member entry of header, name and data, just what a
    // reader would meet at the start of a next member.
    const std::string hiddenEntry = hidden.Bytes().substr(archive_format::kArchiveHeaderSize);
    const std::string bytes = Archive(
        [&](ArchiveWriter& w, EncodedMember& m) {
            // The expander reads its data a block at a time: the hidden entry starts where the
            // first block ends, and again where the stored data it decodes end.
            std::string filler(8192 - m.stored.size(), '\0');
            // The filler brings the stored data to exactly 8192 bytes before the hidden entry. The
            // subtraction is unsigned, so the encoded member must not be longer than 8192 bytes.
            m.stored += filler + hiddenEntry;
            // The declared size has to cover filler and hidden entry, otherwise listing would land
            // inside them and not step over them.
            m.header.storedSize = static_cast<int32_t>(m.stored.size());
            w.SetTotalSize(0x7FFFFFFF);
        },
        MemberMethod::Lzh, "visible");
    TestFolder folder;
    FixedSpaceArchive archive;
    TMemoryStream stream(bytes);
    TStringList listed;
    archive.ListArchiveStream(stream, listed);
    ASSERT_EQ(listed.Count(), 1);
    EXPECT_EQ(listed[0], "out.txt");
    // With a null list no names restrict the expansion, so a hidden entry taken for a member would
    // be written out.
    archive.ExpandArchiveStream(stream, nullptr);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(ReadFile(folder.Path("out.txt")), "visible");
}

// 64 bytes that declare 200 MB on a disk that has room for it: the data bound the output.
TEST(ArchiveFaults, AmplificationIsDamageAndWritesNothing) {
    class RoomyArchive : public TArchive {
    protected:
        // 1 TiB free lets the declared 200 MB pass a space check, so the refusal has to come from
        // decoding.
        int64_t DriveFreeBytes(int) override { return int64_t{1} << 40; }
    };
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const std::string bytes = Archive(
            [seed](ArchiveWriter&, EncodedMember& m) {
                m.stored.clear();
                // Replaces the encoded data with a fixed byte pattern that differs by seed, so a
                // failure can be repeated from the seed in its message.
                for (uint32_t i = 0; i < 64; ++i) m.stored += static_cast<char>((i * 131 + seed * 17) ^ (i >> 2));
                m.header.storedSize = 64;
                m.header.expandedSize = 200 << 20;
            },
            MemberMethod::Lzh, "x");
        TestFolder folder;
        RoomyArchive archive;
        EXPECT_EQ(ExpandOutTxt(archive, bytes), "EDamagedMember") << seed;
        EXPECT_TRUE(folder.Files().empty()) << seed;
    }
}

// A stored member is held to its header when its package asks for it: its checksum (the byte
// sum) and its size, stored as declared. A plain package's writer may have left the field 0,
// which then passes; without the test, members of method 0 expand as they always did.
TEST(ArchiveFaults, StoredMembersAreHeldToTheirChecksumAndSize) {
    // Index 3 of "new content" is the space, 0x20. XOR with 0x20 makes it 0 and lowers the byte
    // sum by 32; 0x1A lowers it by 6. Size mismatches are expected under the same class,
    // EBadChecksum.
    const struct {
        const char* what;
        std::function<void(ArchiveWriter&, EncodedMember&)> damage;
        const char* none;       // the class raised with each setting, "" for none
        const char* whenGiven;
        const char* always;
    } cases[] = {
        {"as written", [](ArchiveWriter&, EncodedMember&) {}, "", "", ""},
        {"a byte changed", [](ArchiveWriter&, EncodedMember& m) { m.stored[3] ^= 0x20; }, "", "EBadChecksum", "EBadChecksum"},
        {"a byte turned into Ctrl+Z", [](ArchiveWriter&, EncodedMember& m) { m.stored[3] = 0x1A; }, "", "EBadChecksum",
         "EBadChecksum"},
        {"the field left 0", [](ArchiveWriter&, EncodedMember& m) { m.header.checksum = 0; }, "", "", "EBadChecksum"},
        {"more declared than stored",
         [](ArchiveWriter&, EncodedMember& m) { m.header.expandedSize = 10240; }, "", "EBadChecksum", "EBadChecksum"},
        {"less declared than stored",
         [](ArchiveWriter&, EncodedMember& m) { m.header.expandedSize -= 1; }, "", "EBadChecksum", "EBadChecksum"},
    };
    for (const auto& c : cases) {
        const std::string bytes = Archive(c.damage);
        // Pairs each setting with its column of the table, so one archive is expanded three times
        // and only the setting differs.
        const std::pair<TStoredCheck, const char*> settings[] = {
            {TStoredCheck::None, c.none}, {TStoredCheck::WhenGiven, c.whenGiven}, {TStoredCheck::Always, c.always}};
        for (const auto& [check, expected] : settings) {
            TestFolder folder;
            FixedSpaceArchive archive;
            archive.StoredCheck = check;
            archive.SetTargetPath(folder.Path());
            EXPECT_EQ(ExpandOutTxt(archive, bytes), expected) << c.what << ", setting " << static_cast<int>(check);
            // A member that fails leaves nothing at its path.
            if (*expected) {
                EXPECT_TRUE(folder.Files().empty()) << c.what;
            }
        }
    }
}
