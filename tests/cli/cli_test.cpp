// The command line's output, files and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"
#include "tests/cli/RunTrovesmith.h"
#include "tests/unit/MinimalProgram.h"
#include "tests/unit/TestFolder.h"

namespace {

ArchiveMemberSource Member(std::string name, std::string data, MemberMethod method = MemberMethod::Stored,
                           uint32_t key = 0) {
    ArchiveMemberSource m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.method = method;
    m.key = key;
    return m;
}

}  // namespace

TEST(Cli, SectionsAndSection) {
    TestFolder folder;
    PackageWriter package(std::string("MZ\x90", 3) + std::string(61, '\0'));
    package.AddSection("INFO.PAK", SingleMemberArchive(Member("info.txt", "x")));
    package.AddSection("<root>\\docs\\read me.txt", "data bytes");
    package.SaveToFile("p.exe");
    Result r = Trovesmith("sections p.exe");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2\nINFO.PAK\n<root>\\docs\\read me.txt\n");
    r = Trovesmith("section p.exe '<root>\\docs\\read me.txt' out.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile("out.bin"), "data bytes");
    r = Trovesmith("section p.exe info.pak other.bin");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("ECommandLineError: no data in section \"info.pak\""), std::string::npos) << r.err;
    EXPECT_FALSE(os::FileExists("other.bin"));
}

TEST(Cli, ListAndExpand) {
    TestFolder folder;
    ArchiveWriter writer;
    writer.Add(Member("a.txt", "abc"));
    writer.Add(Member("sub\\b.txt", std::string(300, 'b'), MemberMethod::Rle, 5));
    writer.SaveToFile("x.arc");
    Result r = Trovesmith("list x.arc");
    EXPECT_EQ(r.status, 0);
    const int32_t rleSize = writer.Members()[1].header.storedSize;
    EXPECT_EQ(r.out, "a.txt\t21\t3\t3\t0\t294\t0\nsub\\b.txt\t54\t300\t" + std::to_string(rleSize) + "\t1\t" +
                         std::to_string(300 * 'b' + 5) + "\t1\n");

    ASSERT_TRUE(os::MakeDirectory("dest"));
    r = Trovesmith("expand x.arc dest --only A.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt\n");
    EXPECT_EQ(ReadFile("dest/a.txt"), "abc");

    r = Trovesmith("expand x.arc dest");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "EInvalidKey: File locked -- valid key required\n");
    r = Trovesmith("expand x.arc dest --key 5");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt\nsub\\b.txt\n");
    EXPECT_EQ(ReadFile("dest/sub/b.txt"), std::string(300, 'b'));
}

TEST(Cli, Failures) {
    TestFolder folder;
    ArchiveWriter unsafe;
    unsafe.Add(Member("ok.txt", "1"));
    unsafe.Add(Member("..\\escape.txt", "2"));
    unsafe.SaveToFile("unsafe.arc");
    ArchiveWriter ok;
    ok.Add(Member("ok.txt", "1"));
    ok.SaveToFile("ok.arc");
    WriteFile("bad.arc", std::string("NOTANARCHIVE") + std::string(60, '\0'));
    ASSERT_TRUE(os::MakeDirectory("dest"));
    struct Case {
        std::string args;
        int status;
        std::string errorStart;
    } cases[] = {
        {"", 2, "usage:"},
        {"frobnicate", 2, "ECommandLineError: unknown command"},
        {"list", 2, "ECommandLineError: wrong number of arguments"},
        {"list missing.arc", 1, "EFOpenError: Cannot open file \"missing.arc\""},
        {"expand bad.arc dest", 1, "EInvalidHeader: Can't recognize compressed file header"},
        {"expand unsafe.arc dest", 1, "EUnsafeMemberPath: Member path leaves the target folder: \"..\\escape.txt\""},
        {"expand bad.arc nowhere", 1, "EInvalidHeader"},
        {"expand ok.arc nowhere", 1, "EInOutError: Cannot make \"nowhere\" the current folder."},
        {"expand unsafe.arc dest --key x", 2, "ECommandLineError: --key needs a number"},
        {"sections missing.exe", 1, "EFOpenError"},
    };
    for (const Case& c : cases) {
        Result r = Trovesmith(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err.substr(0, c.errorStart.size()), c.errorStart) << c.args << "\n" << r.err;
    }
    EXPECT_FALSE(os::FileExists("dest/ok.txt"));  // refused before anything was written
    EXPECT_FALSE(os::FileExists("escape.txt"));
}

// A UTF-8 description from a UTF-8 folder: the package is marked, its names print as written,
// verify finds nothing; a description in another code page is refused with its line and bytes.
TEST(Cli, Utf8DescriptionsAndTheMark) {
    TestFolder folder;
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";      // 日本
    const std::string kniga = "\xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0";  // книга
    ASSERT_TRUE(os::MakeDirectory(nihon));
    WriteFile(nihon + "/" + kniga + ".txt", "text");
    WriteFile(nihon + "/p.pkg", "\xEF\xBB\xBF[package]\ntitle = " + nihon + "\n[file]\npath = " + kniga + "\\" + nihon +
                                    ".txt\nsource = " + kniga + ".txt\n");
    WriteFile("runtime.exe", MinimalRuntime());
    Result r = Trovesmith("build '" + nihon + "/p.pkg' -o '" + nihon + ".exe' --runtime runtime.exe");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(nihon + ".exe\t", 0), 0u) << r.out;
    r = Trovesmith("sections '" + nihon + ".exe'");
    EXPECT_EQ(r.out, "3\nUTF8.PAK\nINFO.PAK\n<root>\\" + kniga + "\\" + nihon + ".txt\n");
    r = Trovesmith("section '" + nihon + ".exe' UTF8.PAK mark.txt");
    EXPECT_EQ(ReadFile("mark.txt"), "UTF-8");
    r = Trovesmith("verify '" + nihon + ".exe'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "unsigned\n");

    // Sections after another Windows program make no package (that program would run): verify
    // applies the same test of the runtime's identity as build.
    PackageWriter other(MinimalProgram(), PackageLayout::Indexed);
    other.AddSection("UTF8.PAK", "UTF-8");
    other.AddSection("<root>\\a.txt", SingleMemberArchive(Member("a.txt", "a")));
    other.SaveToFile("other.exe");
    r = Trovesmith("verify other.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "not the runtime: the program before the sections is a Windows program but not the Trovesmith "
                     "runtime (its manifest does not declare Trovesmith.SelfExtractor), so the package does not run as "
                     "one\nunsigned\n");

    WriteFile("cp1252.pkg", "[package]\n# r\xE9sum\xE9\n");
    r = Trovesmith("build cp1252.pkg -o x.exe --runtime runtime.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "EDescriptionError: cp1252.pkg:2: not UTF-8 text: \\xE9 begins a 3-byte sequence that is cut short; "
                     "save the description as UTF-8\n");
    EXPECT_FALSE(os::FileExists("x.exe"));
}

// Names whose letters hold the byte 0xB6 (Größe, жук, 件) build, list and extract by their real
// form, though the package stores each 0xB6 as 0xFF.
TEST(Cli, NamesHoldingB6AreShownAndTakenAsWritten) {
    TestFolder folder;
    const std::string groesse = "Gr\xC3\xB6\xC3\x9F" "e.txt", zhuk = "\xD0\xB6\xD1\x83\xD0\xBA.txt", jian = "\xE4\xBB\xB6.txt";
    WriteFile("a.txt", "a");
    WriteFile("p.pkg", "[file]\npath = " + groesse + "\nsource = a.txt\n[file]\npath = " + zhuk +
                           "\nsource = a.txt\n[file]\npath = " + jian + "\nsource = a.txt\n");
    WriteFile("runtime.exe", MinimalRuntime());
    Result r = Trovesmith("build p.pkg -o p.exe --runtime runtime.exe");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Trovesmith("sections p.exe");
    EXPECT_EQ(r.out, "5\nUTF8.PAK\nINFO.PAK\n<root>\\" + groesse + "\n<root>\\" + zhuk + "\n<root>\\" + jian + "\n");
    r = Trovesmith("section p.exe '<root>\\" + zhuk + "' zhuk.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile("zhuk.bin").find(zhuk), std::string::npos) << "the archive of the file";
    r = Trovesmith("section p.exe '<root>\\\xD0\xFF\xD1\x83\xD0\xBA.txt' stored.bin");
    EXPECT_NE(r.status, 0) << "the stored form is no name";
    r = Trovesmith("verify p.exe");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "unsigned\n");
}
