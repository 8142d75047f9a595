// Archive expansion against Win32 file semantics: share modes, attributes, dates, free
// space, the current folder and the temporary file used to replace an existing file.
#include <windows.h>

#include <gtest/gtest.h>

#include "extraction/Archive.h"
#include "builder/ArchiveWriter.h"
#include "platform/Stream.h"
#include "tests/win/WinTestFolder.h"

namespace {

// Writes small archives, expands them on a real Windows file system and checks the files, locks
// and errors that result. Member describes an entry and SaveArchive stores a set of them through
// ArchiveWriter. Marking an entry as custom sends its data through the test's OnExpand handler,
// which can then observe the expansion while it runs. Expanded names are relative, so the tests
// make the target folder current before they call ExpandArchiveFiles.
ArchiveMemberSource Member(std::string name, std::string data, int16_t attributes = os::kAttrArchive) {
    ArchiveMemberSource m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.attributes = attributes;
    // A DOS date and time: the high word holds the year since 1980, month and day, the low word
    // hour, minute and half seconds. This one is 9 September 2001, 09:09:18, since the last 9
    // counts steps of two seconds.
    m.fileDate = (uint32_t{(2001 - 1980) << 9 | 9 << 5 | 9} << 16) | (9 << 11 | 9 << 5 | 9);
    return m;
}

std::string SaveArchive(const std::string& path, std::vector<ArchiveMemberSource> members, bool custom = false) {
    ArchiveWriter writer;
    for (auto& m : members) {
        // Add returns a reference to the stored entry, so its header can still be changed until
        // SaveToFile writes it.
        EncodedMember& e = writer.Add(m);
        if (custom) e.header.method = static_cast<uint8_t>(TMethod::Custom);
    }
    if (custom) writer.SetCompressId("CUS");
    writer.SaveToFile(path);
    return path;
}

bool CanOpen(const std::string& path) {
    try {
        // This open denies nothing to others, so when it fails on an existing file, another handle
        // is refusing to share.
        os::File f = os::File::OpenRead(path, os::Share::DenyNone);
        return true;
    } catch (const EFOpenError&) {
        return false;
    }
}

}  // namespace

TEST(ArchiveWin, ArchiveAndOutputAreHeldExclusively) {
    WinTestFolder folder;
    os::SetCurrentDir(folder.Path());
    const std::string arc = SaveArchive(folder.Path("a.arc"), {Member("one.txt", "1"), Member("two.txt", "22")}, true);
    TArchive archive;
    std::vector<bool> archiveOpenable, outputOpenable;
    archive.OnCheckFile = [&](std::string&, TCProcessMode) { archiveOpenable.push_back(CanOpen(arc)); };
    archive.OnExpand = [&](TStream& dest, TStream& source, int32_t size, int32_t, const std::string&, uint32_t& sum) {
        // For the first member neither file opens: one.txt is being written and two.txt is not
        // there yet. For the second, one.txt is finished and opens, which makes the result true.
        outputOpenable.push_back(CanOpen(folder.Path("one.txt")) || CanOpen(folder.Path("two.txt")));
        std::string bytes(static_cast<size_t>(size), '\0');
        source.ReadBuffer(bytes.data(), bytes.size());
        dest.WriteBuffer(bytes.data(), bytes.size());
        // The handler reports the sum of the bytes it wrote, and the archive compares it with the
        // one in the member's header.
        sum = archive_format::ByteSum(bytes);
    };
    archive.ExpandArchiveFiles(arc, nullptr);
    EXPECT_EQ(archiveOpenable, (std::vector<bool>{false, false}));
    EXPECT_EQ(outputOpenable, (std::vector<bool>{false, true}));  // the first is closed by then
    EXPECT_TRUE(CanOpen(arc));

    // An archive open elsewhere cannot be listed or expanded.
    os::File holder = os::File::OpenRead(arc, os::Share::DenyNone);
    TStringList list;
    EXPECT_THROW(archive.ListArchiveFiles(arc, list), EFOpenError);
    EXPECT_THROW(archive.ExpandArchiveFiles(arc, nullptr), EFOpenError);
}

TEST(ArchiveWin, DatesAndAttributes) {
    WinTestFolder folder;
    os::SetCurrentDir(folder.Path());
    const uint32_t hiddenReadOnly = os::kAttrHidden | os::kAttrReadOnly | os::kAttrArchive;
    const ArchiveMemberSource dated = Member("dated.txt", "abc", static_cast<int16_t>(hiddenReadOnly));
    ArchiveWriter writer;
    writer.Add(dated);
    // The stored checksum is made one too high, while the handler below returns the true sum, so
    // the comparison must fail for this member.
    writer.Add(Member("bad.txt", "xyz", os::kAttrSystem)).header.checksum += 1;
    writer.Members()[1].header.method = static_cast<uint8_t>(TMethod::Custom);
    writer.SetCompressId("CUS");
    writer.SaveToFile(folder.Path("a.arc"));
    TArchive archive;
    archive.OnExpand = [](TStream& d, TStream& s, int32_t n, int32_t, const std::string&, uint32_t& sum) {
        std::string b(static_cast<size_t>(n), '\0');
        s.ReadBuffer(b.data(), b.size());
        d.WriteBuffer(b.data(), b.size());
        sum = archive_format::ByteSum(b);
    };
    // The error comes at the second member. The first is already complete by then and stays on
    // disk, which the checks below rely on.
    EXPECT_THROW(archive.ExpandArchiveFiles(folder.Path("a.arc"), nullptr), EBadChecksum);

    uint32_t date = 0;
    ASSERT_TRUE(os::GetLastWriteTimeDos(folder.Path("dated.txt"), date));
    EXPECT_EQ(date, dated.fileDate);
    // The mask keeps the low eight bits, so flags that the file system sets above them do not
    // disturb the comparison.
    EXPECT_EQ(os::GetAttributes(folder.Path("dated.txt")) & 0xFF, hiddenReadOnly);
    // The bad member is never installed: no file is left at its path.
    EXPECT_FALSE(os::FileExists(folder.Path("bad.txt")));

    // A read-only file in the way cannot be opened to count its size (where the system
    // enforces the bit: Wine run by root does not).
    bool enforced = true;
    try {
        os::File::OpenReadWrite(folder.Path("dated.txt"), os::Share::Exclusive);
        enforced = false;
    } catch (const EFOpenError&) {
    }
    if (enforced) {
        // Selecting dated.txt alone keeps the spoiled member out of the run, so the error can only
        // concern the read-only file.
        TStringList only;
        only.Add("dated.txt");
        EXPECT_THROW(archive.ExpandArchiveFiles(folder.Path("a.arc"), &only), EInOutError);
        EXPECT_EQ(ReadFile(folder.Path("dated.txt")), "abc");
    }
}

TEST(ArchiveWin, FreeSpaceOfTheDriveAndTheFileInTheWay) {
    WinTestFolder folder;
    TArchive archive;
    const std::string drive = folder.Path().substr(0, 1);
    // Clearing bit 0x20 turns a lower-case letter into upper case. Drives count from 1, so c or C
    // gives 3.
    const int number = (drive[0] & ~0x20) - 'A' + 1;
    const int64_t slack = 64 << 20;  // other programs write meanwhile
    EXPECT_NEAR(static_cast<double>(archive.AvailableSpaceFor(folder.Path("none.bin"))),
                static_cast<double>(os::FreeBytes(number)), slack);
    // The drive's figure is asked through its kept root folder: it must be the system's own.
    ULARGE_INTEGER systemFigure{};
    ASSERT_TRUE(GetDiskFreeSpaceExA((drive + ":\\").c_str(), &systemFigure, nullptr, nullptr));
    EXPECT_NEAR(static_cast<double>(os::FreeBytes(number)), static_cast<double>(systemFigure.QuadPart), slack);
    os::SetCurrentDir(folder.Path());
    // A name without a drive letter is measured on the current drive, which FreeBytes knows as
    // number 0.
    EXPECT_NEAR(static_cast<double>(archive.AvailableSpaceFor("relative.bin")), static_cast<double>(os::FreeBytes(0)),
                slack);
    // 256 MiB is four times the slack, so the file's effect cannot be mistaken for other programs'
    // writes.
    WriteFile(folder.Path("big.bin"), std::string(256 << 20, 'b'));
    // The size of a file about to be replaced counts as available, so this figure must exceed the
    // one for the missing none.bin by 256 MiB.
    const int64_t withFile = archive.AvailableSpaceFor(folder.Path("big.bin"));
    const int64_t without = archive.AvailableSpaceFor(folder.Path("none.bin"));
    EXPECT_NEAR(static_cast<double>(withFile - without), 256.0 * (1 << 20), slack);
}

TEST(ArchiveWin, RelativeNamesLandInTheCurrentFolderAndReplacingLeavesNoTemporaryFile) {
    WinTestFolder folder;
    ASSERT_TRUE(os::MakeDirectory(folder.Path("dest")));
    ASSERT_TRUE(os::MakeDirectory(folder.Path("dest\\sub")));
    const std::string arc = SaveArchive(folder.Path("a.arc"), {Member("a.txt", "new a"), Member("sub\\b.txt", "new b")});
    ASSERT_TRUE(os::SetCurrentDir(folder.Path("dest")));
    WriteFile(folder.Path("dest\\a.txt"), "old a");
    TArchive archive;
    TStringList list;
    list.Add("a.txt");
    // Names match without regard to case, and the list comes back with the archive's own spelling,
    // sub\b.txt.
    list.Add("SUB\\B.TXT");
    archive.ExpandArchiveFiles(arc, &list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "a.txt");
    EXPECT_EQ(list[1], "sub\\b.txt");
    // Expansion must leave the current folder as it was. CurrentDir has no trailing backslash
    // here, so one is added to compare.
    EXPECT_EQ(os::CurrentDir() + "\\", folder.Path("dest\\"));
    EXPECT_EQ(ReadFile(folder.Path("dest\\a.txt")), "new a");
    EXPECT_EQ(ReadFile(folder.Path("dest\\sub\\b.txt")), "new b");
    auto files = WinTestFolder().Files();  // a fresh folder is empty
    EXPECT_TRUE(files.empty());
    std::vector<std::string> dest;
    for (auto& e : std::filesystem::directory_iterator(folder.Path("dest")))
        dest.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(dest.begin(), dest.end());
    EXPECT_EQ(dest, (std::vector<std::string>{"a.txt", "sub"}));
}

TEST(ArchiveWin, FailedMemberKeepsTheFileThatStoodThere) {
    WinTestFolder folder;
    ArchiveWriter writer;
    ArchiveMemberSource locked = Member("keep.txt", "intruder");
    // The member is stored under key 42 and the archive is given 41 below, so expansion must end
    // in EInvalidKey.
    locked.key = 42;
    writer.Add(locked).header.method = static_cast<uint8_t>(TMethod::Custom);
    writer.SetCompressId("CUS");
    writer.SaveToFile(folder.Path("a.arc"));
    WriteFile(folder.Path("keep.txt"), "precious");
    os::SetCurrentDir(folder.Path());
    TArchive archive;
    archive.Key = 41;
    archive.OnExpand = [](TStream& d, TStream& s, int32_t n, int32_t, const std::string&, uint32_t& sum) {
        std::string b(static_cast<size_t>(n), '\0');
        s.ReadBuffer(b.data(), b.size());
        d.WriteBuffer(b.data(), b.size());
        sum = archive_format::ByteSum(b);
    };
    EXPECT_THROW(archive.ExpandArchiveFiles(folder.Path("a.arc"), nullptr), EInvalidKey);
    EXPECT_EQ(ReadFile(folder.Path("keep.txt")), "precious");
    auto files = folder.Files();
    std::sort(files.begin(), files.end());
    // An exact list also proves that no temporary file from the failed replacement is left behind.
    EXPECT_EQ(files, (std::vector<std::string>{"a.arc", "keep.txt"}));
}

TEST(ArchiveWin, MakeDirectoryPathBuildsEveryLevel) {
    WinTestFolder folder;
    TArchive archive;
    archive.MakeDirectoryPath(folder.Path("x\\y\\z\\"));
    EXPECT_TRUE(os::DirectoryExists(folder.Path("x\\y\\z")));
    // A drive root has nothing to create and must pass without an error.
    archive.MakeDirectoryPath("C:\\");
    WriteFile(folder.Path("file"), "f");
    // Here file is an ordinary file, so no folder can be made beneath it.
    EXPECT_THROW(archive.MakeDirectoryPath(folder.Path("file\\sub\\")), EInOutError);
}
