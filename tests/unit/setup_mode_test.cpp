// The pieces of a run that runs a file of its package and cleans up after it: the command's
// program and parameters, the record of what the run wrote, the folder of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder/VersionResource.h"
#include "extraction/SetupCommand.h"
#include "extraction/VersionInfo.h"
#include "extraction/WrittenRecord.h"
#include "tests/unit/TestFolder.h"

// An unquoted command is split at the first space, a quoted one at its closing quote, which is how
// "My Setup.exe" keeps its space. The spaces in between are dropped: three of them before /a leave
// the parameters "/a", and Text puts a single one back. Text quotes the program in each row,
// whether the command did or not.
TEST(SetupCommand, TheProgramIsAFileBelowTheDestinationAndTheRestItsParameters) {
    const struct {
        const char* command;
        const char* program;
        const char* parameters;
        const char* text;
    } cases[] = {
        {"<root>\\setup.exe", "C:\\T\\x\\setup.exe", "", "\"C:\\T\\x\\setup.exe\""},
        {"<root>\\bin\\setup.exe /quiet /log=a.txt", "C:\\T\\x\\bin\\setup.exe", "/quiet /log=a.txt",
         "\"C:\\T\\x\\bin\\setup.exe\" /quiet /log=a.txt"},
        {"\"<root>\\My Setup.exe\" /q", "C:\\T\\x\\My Setup.exe", "/q", "\"C:\\T\\x\\My Setup.exe\" /q"},
        {"\"<root>\\My Setup.exe\"", "C:\\T\\x\\My Setup.exe", "", "\"C:\\T\\x\\My Setup.exe\""},
        {"<ROOT>\\setup.exe   /a", "C:\\T\\x\\setup.exe", "/a", "\"C:\\T\\x\\setup.exe\" /a"},
    };
    for (const auto& c : cases) {
        const TSetupCommand setup = RootCommand(c.command, "C:\\T\\x");
        EXPECT_EQ(setup.Program, c.program) << c.command;
        EXPECT_EQ(setup.Parameters, c.parameters) << c.command;
        // The folder is the destination itself, also for the program that lies in bin below it.
        EXPECT_EQ(setup.Folder, "C:\\T\\x");
        EXPECT_EQ(setup.Text(), c.text) << c.command;
    }
}

TEST(SetupCommand, ByteCounts) {
    // Units step by 1024 with one decimal: 1536 / 1024 gives 1.5 KB. The unit is chosen before
    // rounding, so 1048575, one byte short of a megabyte, reads 1024.0 KB and not 1.0 MB.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 bytes"},           {1, "1 byte"},         {1023, "1023 bytes"},       {1024, "1.0 KB"},
        {1536, "1.5 KB"},         {1048575, "1024.0 KB"}, {20 << 20, "20.0 MB"},     {196493312, "187.4 MB"},
        {int64_t(5) << 40, "5.0 TB"}, {int64_t(2684354560), "2.5 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteCount(bytes), text) << bytes;
}

// Removes what the run wrote and folders it made, never what stood there before or what the
// command wrote meanwhile.
TEST(WrittenRecord, RemovesExactlyWhatTheRunWrote) {
    TestFolder folder;
    ASSERT_TRUE(os::MakeDirectory("before"));
    WriteFile("before\\kept.txt", "was there");
    // The call makes the folder as well as its name, with the number as hexadecimal digits. That
    // is why the same number, given again below, finds the name taken.
    const std::string own = MakeFolderOfItsOwn(folder.Path(), 0x1234ABCD);
    ASSERT_EQ(own, folder.Path("trovesmith-1234ABCD"));
    // rfind from position 0 can match at the very start alone, so this tests the prefix.
    EXPECT_EQ(MakeFolderOfItsOwn(folder.Path(), 0x1234ABCD).rfind(folder.Path("trovesmith-"), 0), 0u)
        << "a name that is taken gives another";
    EXPECT_NE(MakeFolderOfItsOwn(folder.Path(), 0x1234ABCD), own);

    TWrittenRecord record;
    // The outer folder is recorded before those inside it, yet a folder has to be empty before it
    // can go, so files and inner folders must be removed first.
    record.FolderMade(own);
    ASSERT_TRUE(os::MakeDirectory(own + "\\bin"));
    record.FolderMade(own + "\\bin");
    ASSERT_TRUE(os::MakeDirectory(own + "\\docs"));
    record.FolderMade(own + "\\docs");
    for (const char* file : {"\\setup.exe", "\\bin\\a.dll", "\\docs\\read me.txt"}) {
        WriteFile(own + file, "x");
        record.FileWritten(own + file);
    }
    // Windows does not delete a read-only file until the attribute is cleared. If Remove left this
    // one, bin would not be empty and would still exist below.
    os::SetAttributes(own + "\\bin\\a.dll", os::kAttrReadOnly);
    WriteFile("before\\written over.txt", "new");  // a file the run replaced: it was the run's
    record.FileWritten(folder.Path("before\\written over.txt"));
    // This file is not in the record, so it stays, and it keeps docs and the folder around it in
    // place.
    WriteFile(own + "\\docs\\setup.log", "the command wrote this");

    record.Remove();
    EXPECT_FALSE(os::DirectoryExists(own + "\\bin"));
    EXPECT_TRUE(os::FileExists(own + "\\docs\\setup.log"));
    EXPECT_FALSE(os::FileExists(own + "\\docs\\read me.txt"));
    EXPECT_TRUE(os::DirectoryExists(own)) << "it still holds what the command wrote";
    EXPECT_EQ(ReadFile("before\\kept.txt"), "was there");
    EXPECT_FALSE(os::FileExists("before\\written over.txt"));
}

// The log's first line names the product from the version resource the builder wrote.
TEST(VersionInfo, StringsOfTheBuildersVersionResource) {
    const std::string resource = VersionResource({.productName = "Example App \xC3\xA9", .productVersion = "2.1",
                                                  .company = "Example", .description = "", .copyright = ""});
    EXPECT_EQ(VersionString(resource, u"ProductName"), u"Example App \u00E9");
    EXPECT_EQ(VersionString(resource, u"ProductVersion"), u"2.1");
    EXPECT_EQ(VersionString(resource, u"Comments"), u"");
    EXPECT_EQ(VersionString("", u"ProductName"), u"");
    // The results are not compared, since a late cut may still hold the whole name; each piece
    // just has to be read without a crash or an exception. The step of 7 gives both even and odd
    // lengths.
    for (size_t cut = 0; cut < resource.size(); cut += 7) VersionString(resource.substr(0, cut), u"ProductName");
    std::string damaged = resource;
    // A version resource begins with its own length as a 16-bit number, so these bytes claim
    // 65535, more than the data holds.
    damaged[0] = '\xFF', damaged[1] = '\xFF';
    EXPECT_EQ(VersionString(damaged, u"ProductName"), u"");
}
