// Expansion: header refusals, selection, output paths, events, the free-space test,
// folders, lock and checksum, dates and attributes.
#include <gtest/gtest.h>

#include "extraction/Archive.h"
#include "builder/ArchiveWriter.h"
#include "platform/Stream.h"
#include "tests/unit/TestFolder.h"

namespace {

ArchiveMemberSource Stored(std::string name, std::string data) {
    ArchiveMemberSource s;
    s.name = std::move(name);
    s.data = std::move(data);
    return s;
}

// Method 3 members: the handler copies and sums, so the lock and checksum tests run
// without the codec.
ArchiveMemberSource Custom(std::string name, std::string data, uint32_t key = 0) {
    // A key other than 0 locks the member. The method is not set here: CustomArchive or the test
    // writes it into the header.
    ArchiveMemberSource s = Stored(std::move(name), std::move(data));
    s.key = key;
    return s;
}

// The handler reads exactly the stored size, which leaves the source at the next member's header,
// and reports the plain byte sum. The key plays no part in it; weighing the sum against the header
// and the key is left to the archive.
void UseCopyingHandler(TArchive& archive) {
    archive.OnExpand = [](TStream& dest, TStream& source, int32_t size, int32_t, const std::string&,
                          uint32_t& checksum) {
        std::string bytes(static_cast<size_t>(size), '\0');
        source.ReadBuffer(bytes.data(), bytes.size());
        dest.WriteBuffer(bytes.data(), bytes.size());
        checksum = archive_format::ByteSum(bytes);
    };
}

std::string CustomArchive(const std::vector<ArchiveMemberSource>& members) {
    ArchiveWriter writer;
    // Add returns the encoded member itself, so its header can still be changed before Bytes() is
    // called.
    for (const auto& m : members) writer.Add(m).header.method = static_cast<uint8_t>(TMethod::Custom);
    writer.SetCompressId("CUS");
    return writer.Bytes();
}

std::string StoredArchive(const std::vector<ArchiveMemberSource>& members) {
    ArchiveWriter writer;
    for (const auto& m : members) writer.Add(m);
    return writer.Bytes();
}

std::vector<std::string> Texts(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

// Expands the named members (all of them when none are named) and gives the paths written.
std::vector<std::string> Expand(TArchive& archive, const std::string& bytes, std::vector<std::string> select = {}) {
    // The list goes in as the names to expand and comes back as the paths written. With nothing
    // selected, listing the archive first fills it with the member names; the same stream is then
    // expanded, with no rewind here.
    TMemoryStream stream(bytes);
    TStringList list;
    if (select.empty()) archive.ListArchiveStream(stream, list);
    for (auto& s : select) list.Add(s);
    archive.ExpandArchiveStream(stream, &list);
    return Texts(list);
}

}  // namespace

// TestFolder makes itself the current folder, and with no target path set the member goes there.
// The entry A.TXT selects a.txt, and the list then holds the member's own spelling.
TEST(ArchiveExpand, SmallestArchiveLandsInTheCurrentFolder) {
    TestFolder folder;
    ArchiveWriter writer;
    writer.Add(Stored("a.txt", "abc"));
    writer.SaveToFile(folder.Path("in.arc"));
    TArchive archive;
    TStringList list;
    list.Add("A.TXT");
    archive.ExpandArchiveFiles(folder.Path("in.arc"), &list);
    EXPECT_EQ(Texts(list), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(folder.Path("a.txt")), "abc");
    // Without a list every member is expanded.
    ASSERT_TRUE(os::RemoveFile(folder.Path("a.txt")));
    archive.ExpandArchiveFiles(folder.Path("in.arc"), nullptr);
    EXPECT_EQ(ReadFile(folder.Path("a.txt")), "abc");
}

// Apart from the row cut to 20 bytes, each case changes one field of a good archive: the start of
// the magic at offset 0, the identifier at 5 to 7 or the archive type at 12. The refusal must come
// before any output, so the folder stays empty and the list keeps the name it was given.
TEST(ArchiveExpand, HeaderRefusalsWriteNothing) {
    const std::string good = StoredArchive({Stored("a.txt", "abc")});
    struct Case {
        const char* what;
        std::string bytes;
        const char* className;
        const char* message;
    } cases[] = {
        {"short", good.substr(0, 20), "EInvalidHeader", "Can't recognize compressed file header"},
        {"magic", "X" + good.substr(1), "EInvalidHeader", "Can't recognize compressed file header"},
        {"type 0", good.substr(0, 12) + '\0' + good.substr(13), "EInvalidHeaderArchiveType",
         "Expand can't handle caSingle archive type in compressed header"},
        {"type 2", good.substr(0, 12) + '\2' + good.substr(13), "EInvalidHeaderArchiveType",
         "Expand can't handle caSingle archive type in compressed header"},
        {"identifier", good.substr(0, 5) + "ABC" + good.substr(8), "EUnrecognizedCompressionMethod",
         "Unrecognized compression method in header"},
        {"custom without handler", good.substr(0, 5) + "CUS" + good.substr(8), "EUnrecognizedCompressionMethod",
         "Unrecognized compression method in header"},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        TArchive archive;
        TStringList list;
        list.Add("a.txt");
        TMemoryStream stream(c.bytes);
        try {
            archive.ExpandArchiveStream(stream, &list);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            // Catching the base class and comparing the name pins the exact class; a handler for
            // the expected class would also take classes derived from it.
            EXPECT_STREQ(e.ClassName(), c.className) << c.what;
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        EXPECT_TRUE(folder.Files().empty()) << c.what;
        EXPECT_EQ(Texts(list), std::vector<std::string>{"a.txt"}) << c.what;
    }
}

// Identifiers are matched with their case. "CUS" gives 3 once OnExpand is set, while an unknown
// one also needs OnRecognize to accept it. "NON" asks OnRecognize when there is one, yet stays 0
// when refused; "RLE" does not ask.
TEST(ArchiveExpand, RecognizeMethod) {
    enum Handlers { None, ExpandOnly, Accepting, Refusing };
    struct Case {
        const char* id;
        Handlers handlers;
        int result;  // -1: EUnrecognizedCompressionMethod
        int recognizeCalls;
    } cases[] = {
        {"NON", None, 0, 0},      {"RLE", None, 1, 0},         {"LZH", None, 2, 0},
        {"CUS", None, -1, 0},     {"CUS", ExpandOnly, 3, 0},   {"CUS", Accepting, 3, 0},
        {"XYZ", ExpandOnly, -1, 0}, {"XYZ", Accepting, 3, 1},  {"XYZ", Refusing, -1, 1},
        {"NON", Refusing, 0, 1},  {"non", None, -1, 0},        {"RLE", Refusing, 1, 0},
    };
    for (const Case& c : cases) {
        TArchive archive;
        int calls = 0;
        if (c.handlers != None) UseCopyingHandler(archive);
        if (c.handlers == Accepting || c.handlers == Refusing) {
            bool accept = c.handlers == Accepting;
            // `accept` is copied because its block ends before RecognizeMethod runs; `calls` is
            // shared so that the count comes back.
            archive.OnRecognize = [&calls, accept](const std::string&, bool& recognized) {
                ++calls;
                // The flag comes in false, so a handler that leaves it alone refuses.
                EXPECT_FALSE(recognized);
                recognized = accept;
            };
        }
        if (c.result < 0)
            EXPECT_THROW(archive.RecognizeMethod(c.id), EUnrecognizedCompressionMethod) << c.id << c.handlers;
        else
            EXPECT_EQ(archive.RecognizeMethod(c.id), c.result) << c.id << c.handlers;
        EXPECT_EQ(calls, c.recognizeCalls) << c.id << c.handlers;
    }
}

// The target path is kept with one final backslash, added only where it is absent, and an empty
// path stays empty. It goes before relative member names; a member with a full path keeps that
// path.
TEST(ArchiveExpand, TargetPathAndOutputPaths) {
    TArchive archive;
    archive.SetTargetPath("C:\\out");
    EXPECT_EQ(archive.TargetPath(), "C:\\out\\");
    archive.SetTargetPath("C:\\out\\");
    EXPECT_EQ(archive.TargetPath(), "C:\\out\\");
    archive.SetTargetPath("");
    EXPECT_EQ(archive.TargetPath(), "");

    TestFolder folder;
    std::vector<std::string> offered;
    archive.SetTargetPath(folder.Path() + "sub");
    // MakeDirectories is not set, so the folder has to exist before the expansion.
    ASSERT_TRUE(os::MakeDirectory(folder.Path("sub")));
    archive.OnCheckFile = [&](std::string& path, TCProcessMode mode) {
        EXPECT_EQ(mode, cmExpand);
        // The path offered already has the target path in front, and it is the one that ends up in
        // the list.
        offered.push_back(path);
    };
    const std::string absolute = folder.Path("abs.txt");
    auto written = Expand(archive, StoredArchive({Stored("a.txt", "1"), Stored(absolute, "2")}), {"a.txt", absolute});
    EXPECT_EQ(offered, (std::vector<std::string>{folder.Path("sub\\a.txt"), absolute}));
    EXPECT_EQ(written, offered);
    EXPECT_EQ(ReadFile(folder.Path("sub\\a.txt")), "1");
    EXPECT_EQ(ReadFile(absolute), "2");
}

TEST(ArchiveExpand, SelectionTotalSizeAndCheckFile) {
    // The names are in sorted order, so the list, in archive order, and the sorted folder listing
    // can be held to the same expectation.
    const auto three = std::vector<ArchiveMemberSource>{Stored("a", "1111111111"), Stored("b", ""), Stored("c", "3")};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> select;
        std::function<void(std::string&)> check;  // may change the path
        std::vector<std::string> written;
    } cases[] = {
        {"all", StoredArchive(three), {}, nullptr, {"a", "b", "c"}},
        {"selection ignores case", StoredArchive(three), {"C", "A"}, nullptr, {"a", "c"}},
        {"total size 0 writes nothing",
         [&] {
             // With a total of 0 the expansion ends before the first member, though three follow.
             ArchiveWriter w;
             for (auto& m : three) w.Add(m);
             w.SetTotalSize(0);
             return w.Bytes();
         }(),
         {}, nullptr, {}},
        {"total reached after a 10-byte member: empty member not written",
         [&] {
             // Member a brings the count to 10, the whole total, so neither the empty b nor c is
             // written.
             ArchiveWriter w;
             for (auto& m : three) w.Add(m);
             w.SetTotalSize(10);
             return w.Bytes();
         }(),
         {}, nullptr, {"a"}},
        {"empty path skips one", StoredArchive(three), {},
         [](std::string& p) {
             // An empty path leaves out this member alone; c is still written.
             if (p == "b") p.clear();
         },
         {"a", "c"}},
        {"star ends at the second", StoredArchive(three), {},
         [](std::string& p) {
             // A star ends the whole run: b and c are left out, and a stays.
             if (p == "b") p = "*";
         },
         {"a"}},
        {"renamed", StoredArchive(three), {"c"}, [](std::string& p) { p = "renamed"; }, {"renamed"}},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        TArchive archive;
        if (c.check) archive.OnCheckFile = [&](std::string& p, TCProcessMode) { c.check(p); };
        TMemoryStream stream(c.bytes);
        TStringList list;
        for (auto& s : c.select) list.Add(s);
        if (c.select.empty()) {
            for (auto& m : three) list.Add(m.name);
        }
        archive.ExpandArchiveStream(stream, &list);
        EXPECT_EQ(Texts(list), c.written) << c.what;
        std::vector<std::string> files = folder.Files();
        // The folder is held to the same names, so a file written but not reported is caught too.
        EXPECT_EQ(files, c.written) << c.what;
    }
}

namespace {
// Answers the query for free space with a set number and notes each drive asked about, so the
// result does not depend on the machine's disk.
class FixedSpaceArchive : public TArchive {
public:
    int64_t free = 0;
    std::vector<int> drives;

protected:
    int64_t DriveFreeBytes(int drive) override {
        drives.push_back(drive);
        return free;
    }
};
}  // namespace

TEST(ArchiveExpand, FreeSpaceCountsTheFileToBeReplaced) {
    TestFolder folder;
    FixedSpaceArchive archive;
    archive.free = 5;
    EXPECT_EQ(Expand(archive, StoredArchive({Stored("f", "12345")})), std::vector<std::string>{"f"});
    // Left in place, its 5 bytes would count as space gained: 5 free and 5 replaced would let the
    // 6 through.
    ASSERT_TRUE(os::RemoveFile(folder.Path("f")));
    try {
        Expand(archive, StoredArchive({Stored("f", "123456")}));
        ADD_FAILURE() << "no exception";
    } catch (const EInsufficientDiskSpace& e) {
        EXPECT_EQ(e.Message(), "Not enough disk space to expand f");
    }
    EXPECT_TRUE(folder.Files().empty());
    WriteFile(folder.Path("f"), "x");  // one byte that the member replaces
    // The 5 free and the 1 replaced make exactly the 6 needed.
    EXPECT_EQ(Expand(archive, StoredArchive({Stored("f", "123456")})), std::vector<std::string>{"f"});
    EXPECT_EQ(ReadFile(folder.Path("f")), "123456");

    // The expansions above may have asked about drives too, so the record is emptied first.
    // Letters count from a as 1, in either case, so c is 3 and D is 4. Paths without a drive
    // letter, the network share among them, give 0.
    archive.drives.clear();
    for (const char* path : {"c:\\x", "D:y", "\\x", "x", "\\\\server\\share\\x"}) archive.AvailableSpaceFor(path);
    EXPECT_EQ(archive.drives, (std::vector<int>{3, 4, 0, 0, 0}));
}

TEST(ArchiveExpand, FoldersAndFileErrors) {
    // The blocks share this folder. The third writes below t, so the last one still starts without
    // the folders x and missing.
    TestFolder folder;
    const std::string bytes =
        StoredArchive({Stored("missing\\a.txt", "1"), Stored("x\\b.txt", "2"), Stored("deep\\er\\c.txt", "3")});
    {
        TArchive archive;  // no folders made, failures skipped
        EXPECT_EQ(Expand(archive, bytes, {"missing\\a.txt", "deep\\er\\c.txt"}), std::vector<std::string>{});
    }
    {
        TArchive archive;
        // The missing folder that was passed over above now ends the run with an exception.
        archive.ExceptionOnFileError = true;
        EXPECT_THROW(Expand(archive, bytes), EFCreateError);
    }
    {
        TArchive archive;
        archive.MakeDirectories = true;
        // The target folder t does not exist either: it is made along with the nested folders.
        archive.SetTargetPath(folder.Path() + "t");
        EXPECT_EQ(Expand(archive, bytes, {"missing\\a.txt", "deep\\er\\c.txt"}),
                  (std::vector<std::string>{folder.Path("t\\missing\\a.txt"), folder.Path("t\\deep\\er\\c.txt")}));
        EXPECT_EQ(ReadFile(folder.Path("t\\deep\\er\\c.txt")), "3");
    }
    {
        // A relative folder of one character is taken as existing, so b.txt fails and is skipped.
        TArchive archive;
        archive.MakeDirectories = true;
        EXPECT_EQ(Expand(archive, bytes, {"x\\b.txt", "missing\\a.txt"}), std::vector<std::string>{"missing\\a.txt"});
        EXPECT_FALSE(os::DirectoryExists(folder.Path("x")));
    }
}

TEST(ArchiveExpand, DateAndAttributesAreSet) {
    TestFolder folder;
    ArchiveMemberSource member = Stored("dated.txt", "abc");
    // This is 14 July 2004, 13:45:30 in the DOS form: the date half is 24 << 9 | 7 << 5 | 14 =
    // 0x30EE and the time half 0x6DAF. Seconds are kept in units of two, so only an even number
    // can come back unchanged.
    member.fileDate = (uint32_t{(2004 - 1980) << 9 | 7 << 5 | 14} << 16) | (13 << 11 | 45 << 5 | 30 / 2);
    // The read-only file can still be cleared away, since TestFolder's destructor restores the
    // owner's permissions before it removes the folder.
    member.attributes = os::kAttrReadOnly | os::kAttrArchive;
    TArchive archive;
    Expand(archive, StoredArchive({member}));
    uint32_t date = 0;
    ASSERT_TRUE(os::GetLastWriteTimeDos(folder.Path("dated.txt"), date));
    EXPECT_EQ(date, member.fileDate);
    EXPECT_NE(os::GetAttributes(folder.Path("dated.txt")) & os::kAttrReadOnly, 0u);
}

// The outcomes follow from a stored checksum that is the byte sum plus the key. "data" sums to
// 410, so a key of 9 stores 419, which 9 opens and 8 does not. A delta of -9 leaves 410, the plain
// sum, and then key 5 passes too. A member of method 0 has no checksum tested, but a locked one
// still needs some key. The last row wraps: 510 + 0xFFFFFFF0 gives 494.
TEST(ArchiveExpand, LockAndChecksum) {
    enum Outcome { Written, BadChecksum, InvalidKey };
    struct Case {
        const char* what;
        ArchiveMemberSource member;
        bool custom;
        uint32_t checksumDelta;  // added to the stored checksum
        uint32_t key;
        Outcome outcome;
    } cases[] = {
        {"custom, right checksum", Custom("m", "data"), true, 0, 0, Written},
        {"custom, wrong checksum", Custom("m", "data"), true, 1, 0, BadChecksum},
        {"locked, no key", Custom("m", "data", 9), true, 0, 0, InvalidKey},
        {"locked, right key", Custom("m", "data", 9), true, 0, 9, Written},
        {"locked, other key", Custom("m", "data", 9), true, 0, 8, InvalidKey},
        {"locked, key stored as checksum of data", Custom("m", "data", 9), true, static_cast<uint32_t>(-9), 5,
         Written},
        {"locked stored member, any key", Custom("m", "data", 9), false, 0, 1, Written},
        {"locked stored member, no key", Custom("m", "data", 9), false, 0, 0, InvalidKey},
        {"stored member, checksum not tested", Stored("m", "data"), false, 12345, 0, Written},
        {"key wraps modulo 2^32", Custom("m", "\xff\xff", 0xFFFFFFF0u), true, 0, 0xFFFFFFF0u, Written},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        ArchiveWriter writer;
        EncodedMember& m = writer.Add(c.member);
        // Changed after the encoding, so the data stays right and only the header disagrees with
        // it.
        m.header.checksum += c.checksumDelta;
        if (c.custom) {
            m.header.method = static_cast<uint8_t>(TMethod::Custom);
            writer.SetCompressId("CUS");
        }
        TArchive archive;
        UseCopyingHandler(archive);
        archive.Key = c.key;
        TStringList list;
        // No member has this name. It is gone from the list after a success, while a failure
        // leaves both entries in place.
        list.Add("before");
        list.Add("m");
        TMemoryStream stream(writer.Bytes());
        try {
            archive.ExpandArchiveStream(stream, &list);
            // Reached only when nothing was thrown, so a row that expects a refusal fails here.
            EXPECT_EQ(c.outcome, Written) << c.what;
            EXPECT_EQ(Texts(list), std::vector<std::string>{"m"}) << c.what;
            EXPECT_EQ(ReadFile(folder.Path("m")), c.member.data) << c.what;
        } catch (const EBadChecksum& e) {
            EXPECT_EQ(c.outcome, BadChecksum) << c.what;
            EXPECT_EQ(e.Message(), "Bad checksum during expansion -- data may be invalid");
            // A member that fails is never installed, also where nothing stood.
            EXPECT_TRUE(folder.Files().empty()) << c.what;
            EXPECT_EQ(list.Count(), 2) << c.what;
        } catch (const EInvalidKey& e) {
            EXPECT_EQ(c.outcome, InvalidKey) << c.what;
            EXPECT_EQ(e.Message(), "File locked -- valid key required");
            EXPECT_TRUE(folder.Files().empty()) << c.what;
            EXPECT_EQ(list.Count(), 2) << c.what;
        }
    }
}

// Empty members of methods 1 and 2 give empty files like those of method 0, and the member after
// them shows that reading goes on to the next header. No progress is reported, not even for the
// one-byte member.
TEST(ArchiveExpand, EmptyMembersGiveEmptyFiles) {
    TestFolder folder;
    ArchiveWriter writer;
    writer.Add(Stored("empty0", ""));
    writer.Add(Stored("rle0", "")).header.method = 1;
    writer.Add(Stored("lzh0", "")).header.method = 2;
    writer.Add(Stored("last", "z"));
    TArchive archive;
    int reports = 0;
    archive.OnShowProgress = [&](int32_t) {
        ++reports;
        return TProgressReply::Go;
    };
    EXPECT_EQ(Expand(archive, writer.Bytes()), (std::vector<std::string>{"empty0", "rle0", "lzh0", "last"}));
    EXPECT_EQ(ReadFile(folder.Path("rle0")), "");
    EXPECT_EQ(reports, 0);
}

// The next member header is read where the member's expander left the stream.
TEST(ArchiveExpand, CustomHandlerPositionsTheStream) {
    TestFolder folder;
    const std::string bytes = CustomArchive({Custom("one", "1111"), Custom("two", "22")});
    TArchive archive;
    UseCopyingHandler(archive);
    std::string id;
    // The copy must be taken before OnExpand is replaced; a handler that called archive.OnExpand
    // would call itself without end.
    auto copy = archive.OnExpand;
    archive.OnExpand = [&](TStream& d, TStream& s, int32_t ss, int32_t ds, const std::string& cid, uint32_t& sum) {
        id = cid;
        // The checksum comes in as 0 for the second member as well, with nothing carried over from
        // the first.
        EXPECT_EQ(sum, 0u);
        // The copy reads all ss bytes. If it stopped short, the header of "two" would be looked
        // for inside the data of "one".
        copy(d, s, ss, ds, cid, sum);
    };
    EXPECT_EQ(Expand(archive, bytes), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(id, "CUS");
    EXPECT_EQ(ReadFile(folder.Path("two")), "22");
}
