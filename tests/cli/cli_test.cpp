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

// A key of 0 leaves the member unlocked; ListAndExpand shows what another key changes in the
// listing.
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

// The program is started through a shell that inherits the test's current folder, so relative
// names mean the same files in the commands and in the checks.
TEST(Cli, SectionsAndSection) {
    TestFolder folder;
    // 3 + 61 bytes make 64, the length of a DOS header, as the program that the sections follow.
    PackageWriter package(std::string("MZ\x90", 3) + std::string(61, '\0'));
    package.AddSection("INFO.PAK", SingleMemberArchive(Member("info.txt", "x")));
    package.AddSection("<root>\\docs\\read me.txt", "data bytes");
    package.SaveToFile("p.exe");
    Result r = Trovesmith("sections p.exe");
    EXPECT_EQ(r.status, 0);
    // The count comes first, then the names in the order they were added.
    EXPECT_EQ(r.out, "2\nINFO.PAK\n<root>\\docs\\read me.txt\n");
    // The single quotes keep the shell from reading < and > as redirections and from splitting the
    // name at its blank.
    r = Trovesmith("section p.exe '<root>\\docs\\read me.txt' out.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile("out.bin"), "data bytes");
    // Section names are matched with their letter case: INFO.PAK exists, info.pak does not. The
    // failed command must not leave an empty output file behind.
    r = Trovesmith("section p.exe info.pak other.bin");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("trovesmith: no data in section \"info.pak\""), std::string::npos) << r.err;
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
    // Taken from the writer, so that the test does not depend on how tightly the run-length method
    // packs.
    const int32_t rleSize = writer.Members()[1].header.storedSize;
    // The sixth column is the sum of the content's bytes plus the key: 97 + 98 + 99 = 294 for
    // "abc", and 300 * 98 + 5 = 29405 for the locked member. The last column is 1 for the member
    // that needs a key.
    EXPECT_EQ(r.out, "a.txt\t21\t3\t3\t0\t294\t0\nsub\\b.txt\t54\t300\t" + std::to_string(rleSize) + "\t1\t" +
                         std::to_string(300 * 'b' + 5) + "\t1\n");

    ASSERT_TRUE(os::MakeDirectory("dest"));
    // --only ignores letter case, unlike the section names above. The locked member is not
    // selected, so its missing key does not matter.
    r = Trovesmith("expand x.arc dest --only A.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt\n");
    EXPECT_EQ(ReadFile("dest/a.txt"), "abc");

    // Without --only the locked member is included, and the command fails for want of its key.
    r = Trovesmith("expand x.arc dest");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trovesmith: File locked -- valid key required\n");
    // The key does not get in the way of the unlocked member, and a.txt from the earlier run is
    // replaced. The folder sub is made on the way, though dest itself had to exist.
    r = Trovesmith("expand x.arc dest --key 5");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt\nsub\\b.txt\n");
    EXPECT_EQ(ReadFile("dest/sub/b.txt"), std::string(300, 'b'));
}

TEST(Cli, Failures) {
    TestFolder folder;
    ArchiveWriter unsafe;
    // The good member comes first on purpose: if paths were checked one by one while writing,
    // ok.txt would already be on disk when the second is refused.
    unsafe.Add(Member("ok.txt", "1"));
    unsafe.Add(Member("..\\escape.txt", "2"));
    unsafe.SaveToFile("unsafe.arc");
    ArchiveWriter ok;
    ok.Add(Member("ok.txt", "1"));
    ok.SaveToFile("ok.arc");
    WriteFile("bad.arc", std::string("NOTANARCHIVE") + std::string(60, '\0'));
    ASSERT_TRUE(os::MakeDirectory("dest"));
    // Status 2 stands for a wrong command line, 1 for a command that failed while running. Two
    // rows also fix the order of the checks: a bad archive is reported before a missing target
    // folder, and a bad --key before the archive's contents.
    struct Case {
        std::string args;
        int status;
        std::string errorStart;
    } cases[] = {
        {"", 2, "usage:"},
        {"frobnicate", 2, "trovesmith: unknown command"},
        {"list", 2, "trovesmith: wrong number of arguments"},
        {"list missing.arc", 1, "trovesmith: Cannot open file \"missing.arc\""},
        {"expand bad.arc dest", 1, "trovesmith: Can't recognize compressed file header"},
        {"expand unsafe.arc dest", 1, "trovesmith: Member path leaves the target folder: \"..\\escape.txt\""},
        {"expand bad.arc nowhere", 1, "trovesmith: Can't recognize compressed file header"},
        {"expand ok.arc nowhere", 1, "trovesmith: Cannot make \"nowhere\" the current folder."},
        {"expand unsafe.arc dest --key x", 2, "trovesmith: --key needs a number"},
        {"sections missing.exe", 1, "trovesmith: Cannot open file \"missing.exe\""},
    };
    for (const Case& c : cases) {
        Result r = Trovesmith(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // Only the beginning is compared, because some messages go on with further text. A shorter
        // error text fails the comparison without raising an exception.
        EXPECT_EQ(r.err.substr(0, c.errorStart.size()), c.errorStart) << c.args << "\n" << r.err;
    }
    EXPECT_FALSE(os::FileExists("dest/ok.txt"));  // refused before anything was written
    // Seen from dest, the member's path leads here, into the test's own folder.
    EXPECT_FALSE(os::FileExists("escape.txt"));
}

// A UTF-8 description from a UTF-8 folder: the package is marked, its names print as written,
// verify finds nothing; a description in another code page is refused with its line and bytes.
TEST(Cli, Utf8DescriptionsAndTheMark) {
    TestFolder folder;
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";      // 日本
    const std::string kniga = "\xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0";  // книга
    // The folder, the source file and the path in the package all have names outside ASCII, so
    // each step from command line to listing has to carry them unchanged.
    ASSERT_TRUE(os::MakeDirectory(nihon));
    WriteFile(nihon + "/" + kniga + ".txt", "text");
    // Starts with a UTF-8 byte order mark, which must not hide the [package] line. The source is
    // named without its folder, so it has to be found beside the description and not in the
    // current folder.
    WriteFile(nihon + "/p.pkg", "\xEF\xBB\xBF[package]\ntitle = " + nihon + "\n[file]\npath = " + kniga + "\\" + nihon +
                                    ".txt\nsource = " + kniga + ".txt\n");
    WriteFile("runtime.exe", MinimalRuntime());
    Result r = Trovesmith("build '" + nihon + "/p.pkg' -o '" + nihon + ".exe' --runtime runtime.exe");
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 tests for a prefix; what follows the tab is left open.
    EXPECT_EQ(r.out.rfind(nihon + ".exe\t", 0), 0u) << r.out;
    r = Trovesmith("sections '" + nihon + ".exe'");
    // UTF8.PAK, the mark, comes before the other sections, and the file appears under its path in
    // the package, not under its source name.
    EXPECT_EQ(r.out, "3\nUTF8.PAK\nINFO.PAK\n<root>\\" + kniga + "\\" + nihon + ".txt\n");
    r = Trovesmith("section '" + nihon + ".exe' UTF8.PAK mark.txt");
    EXPECT_EQ(ReadFile("mark.txt"), "UTF-8");
    r = Trovesmith("verify '" + nihon + ".exe'");
    EXPECT_EQ(r.status, 0) << r.out;
    // A missing signature is reported but is no failure: the status above is 0.
    EXPECT_EQ(r.out, "unsigned\n");

    // Sections after another Windows program make no package (that program would run): verify
    // applies the same test of the runtime's identity as build.
    PackageWriter other(MinimalProgram(), PackageLayout::Indexed);
    other.AddSection("UTF8.PAK", "UTF-8");
    // The sections themselves are well formed, so the program in front of them is the only thing
    // left to object to.
    other.AddSection("<root>\\a.txt", SingleMemberArchive(Member("a.txt", "a")));
    other.SaveToFile("other.exe");
    r = Trovesmith("verify other.exe");
    EXPECT_EQ(r.status, 1);
    // The finding goes to standard output as verify's result, and the signature line still follows
    // it.
    EXPECT_EQ(r.out, "not the runtime: the program before the sections is a Windows program but not the Trovesmith "
                     "runtime (its manifest does not declare Trovesmith.SelfExtractor), so the package does not run as "
                     "one\nunsigned\n");

    // The bytes stand in a comment line, which shows that the whole text is checked and not just
    // the values. 0xE9 announces a 3-byte sequence, but the next byte is a plain 's'.
    WriteFile("cp1252.pkg", "[package]\n# r\xE9sum\xE9\n");
    r = Trovesmith("build cp1252.pkg -o x.exe --runtime runtime.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trovesmith: cp1252.pkg:2: not UTF-8 text: \\xE9 begins a 3-byte sequence that is cut short; "
                     "save the description as UTF-8\n");
    // The refusal comes before any output file is made.
    EXPECT_FALSE(os::FileExists("x.exe"));
}

// Names whose letters hold the byte 0xB6 (Größe, жук, 件) build, list and extract by their real
// form, though the package stores each 0xB6 as 0xFF.
TEST(Cli, NamesHoldingB6AreShownAndTakenAsWritten) {
    TestFolder folder;
    // The literal is split before "e.txt" because 'e' is a hex digit and would be read as part of
    // the \x9F escape.
    const std::string groesse = "Gr\xC3\xB6\xC3\x9F" "e.txt", zhuk = "\xD0\xB6\xD1\x83\xD0\xBA.txt", jian = "\xE4\xBB\xB6.txt";
    WriteFile("a.txt", "a");
    // One source serves all three entries, since only the names matter here. The [package] part
    // may follow the files.
    WriteFile("p.pkg", "[file]\npath = " + groesse + "\nsource = a.txt\n[file]\npath = " + zhuk +
                           "\nsource = a.txt\n[file]\npath = " + jian + "\nsource = a.txt\n[package]\nsolid = no\n");
    WriteFile("runtime.exe", MinimalRuntime());
    Result r = Trovesmith("build p.pkg -o p.exe --runtime runtime.exe");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Trovesmith("sections p.exe");
    // Five sections: the mark, the information and one for each file, with the names in their real
    // spelling.
    EXPECT_EQ(r.out, "5\nUTF8.PAK\nINFO.PAK\n<root>\\" + groesse + "\n<root>\\" + zhuk + "\n<root>\\" + jian + "\n");
    r = Trovesmith("section p.exe '<root>\\" + zhuk + "' zhuk.bin");
    EXPECT_EQ(r.status, 0) << r.err;
    // The section holds an archive, not the bare content, so the file's name must be found inside
    // it, again with its 0xB6.
    EXPECT_NE(ReadFile("zhuk.bin").find(zhuk), std::string::npos) << "the archive of the file";
    // The same name with 0xFF in place of 0xB6, as the package stores it; it must not work as a
    // second spelling.
    r = Trovesmith("section p.exe '<root>\\\xD0\xFF\xD1\x83\xD0\xBA.txt' stored.bin");
    EXPECT_NE(r.status, 0) << "the stored form is no name";
    r = Trovesmith("verify p.exe");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "unsigned\n");
}

// `list` takes an archive only: a package, a program or any other file is refused in words,
// with nothing printed to standard output.
TEST(Cli, ListRefusesWhatIsNotAnArchive) {
    TestFolder folder;
    WriteFile("runtime.exe", MinimalRuntime());
    WriteFile("a.txt", "a");
    WriteFile("p.pkg", "[package]\ntitle = P\nsite-text = Example\n[file]\npath = a.txt\nsource = a.txt\n");
    ASSERT_EQ(Trovesmith("build p.pkg -o p.exe --runtime runtime.exe").status, 0);
    // Long enough that only its content can be the reason for the refusal, while short.arc below
    // has just 5 bytes.
    WriteFile("junk.bin", std::string(4000, '\x5A'));
    WriteFile("short.arc", "SPIS\x1A");
    ArchiveWriter ok;
    ok.Add(Member("ok.txt", "1"));
    ok.SaveToFile("ok.arc");
    std::string otherType = ReadFile("ok.arc");
    // Changes a single byte of an archive that is listed without complaint at the end of this
    // test, so the message can only come from this byte.
    otherType[12] = 2;
    WriteFile("other.arc", otherType);
    const struct {
        const char* file;
        std::string err;
    } cases[] = {
        {"p.exe", "trovesmith: p.exe is a Windows program, not an archive; 'trovesmith sections' lists a package's "
                  "sections, and 'trovesmith section' writes one (an archive) to a file\n"},
        {"junk.bin", "trovesmith: junk.bin is not an archive: it does not begin with an archive header\n"},
        {"a.txt", "trovesmith: a.txt is not an archive: it does not begin with an archive header\n"},
        {"short.arc", "trovesmith: short.arc is not an archive: it does not begin with an archive header\n"},
        {"other.arc", "trovesmith: other.arc is not an archive of the single type this tool reads\n"},
    };
    for (const auto& c : cases) {
        Result r = Trovesmith(std::string("list ") + c.file);
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        // Compared in full, so the advice about the other commands is part of what is tested.
        EXPECT_EQ(r.err, c.err) << c.file;
    }
    // The counterpart to the refusals: the unchanged archive is accepted.
    EXPECT_EQ(Trovesmith("list ok.arc").status, 0);
}

// A folder packed beside its own output: built again and again, the package never holds the
// one before it, nor the description or a version-control folder, and stays the same size.
TEST(Cli, RebuildingBesideTheOutputPacksNeitherItNorTheDescription) {
    TestFolder folder;
    WriteFile("runtime.exe", MinimalRuntime());
    ASSERT_TRUE(os::MakeDirectory("app"));
    ASSERT_TRUE(os::MakeDirectory("app/.git"));
    WriteFile("app/.git/HEAD", "ref: refs/heads/main");
    WriteFile("app/app.exe", std::string(3000, 'x'));
    WriteFile("app/Thumbs.db", "thumbnails");
    // The source "." means the folder of the description, so the folder packed also holds app.pkg
    // itself and, after the first build, setup.exe.
    WriteFile("app/app.pkg", "[package]\ntitle = \"App\"\nsite-text = Example\n[folder]\nsource = .\n"
                             "exclude = Thumbs.db\n");
    std::vector<std::string> sizes;
    // The first build finds no earlier output in the folder; the second and third do.
    for (int build = 0; build < 3; ++build) {
        Result r = Trovesmith("build app/app.pkg -o app/setup.exe --runtime runtime.exe");
        ASSERT_EQ(r.status, 0) << r.err;
        // Compares the whole error output, so any further warning would fail the test as well. The
        // quotes are kept in the title, and the build still succeeds.
        EXPECT_EQ(r.err, "warning: app/app.pkg:2: title = \"App\": the quotes stay part of the value; write title = "
                         "App unless they are meant\n");
        sizes.push_back(r.out);
    }
    // Each entry is the build's complete output line. A package that swallowed its predecessor
    // would grow from build to build.
    EXPECT_EQ(sizes[0], sizes[2]);
    // Of the folder's contents only app.exe is left: .git, Thumbs.db, the description and the
    // earlier output are all missing.
    EXPECT_EQ(Trovesmith("sections app/setup.exe").out, "3\nUTF8.PAK\nINFO.PAK\n<root>\\app.exe\n");
}

// An encrypted package: sections and list say which files are encrypted; verify checks it
// without passwords, decrypts every file with a passwords file, and names a password missing
// from it. The passwords file takes lines as the runtime's /PASSWORDS= does.
TEST(Cli, EncryptedPackageSectionsListAndVerify) {
    TestFolder folder;
    // Holds a blank and a letter outside ASCII, so both have to survive the description and the
    // passwords file.
    const std::string own = "eigenes W\xC3\xB6rterbuch";
    WriteFile("a.txt", "alpha");
    WriteFile("b.txt", std::string(5000, 'b'));
    WriteFile("c.txt", "plain");
    // Two files with different passwords and one without, so that the results below can tell the
    // files apart.
    WriteFile("p.pkg", "[file]\npath = a.txt\nsource = a.txt\npassword = package pw\n[file]\npath = b.txt\nsource = "
                       "b.txt\npassword = " + own + "\n[file]\npath = c.txt\nsource = c.txt\n");
    WriteFile("runtime.exe", MinimalRuntime());
    Result r = Trovesmith("build p.pkg -o p.exe --runtime runtime.exe");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Trovesmith("sections p.exe");
    // CIPHER.PAK appears because the package has encrypted files, and only those two carry the
    // extra column.
    EXPECT_EQ(r.out, "6\nUTF8.PAK\nCIPHER.PAK\nINFO.PAK\n<root>\\a.txt\tencrypted\n<root>\\b.txt\tencrypted\n<root>\\c.txt\n");
    r = Trovesmith("section p.exe '<root>\\b.txt' b.arc");
    ASSERT_EQ(r.status, 0) << r.err;
    r = Trovesmith("list b.arc");
    const std::string listed = r.out;
    // The fourth column, the stored size, is left open; the end of the line is tested separately.
    EXPECT_EQ(listed.rfind("b.txt\t21\t5000\t", 0), 0u) << listed;
    // The expected ending is 15 characters long: five for the tabs and zeros, nine for the word
    // and one for the line end.
    EXPECT_EQ(listed.substr(listed.size() - 15), "\t0\t0\tencrypted\n") << "no checksum, not locked, encrypted";

    r = Trovesmith("verify p.exe");
    EXPECT_EQ(r.status, 0) << r.out;
    // Without passwords this is a remark, not a failure, and the status stays 0.
    EXPECT_EQ(r.out, "encrypted: 2 files, their contents not checked (give --passwords FILE)\nunsigned\n");
    // Mixes what such a file may contain: a byte order mark, a line that fits no file, and lines
    // ended by CR LF, by LF and by a lone CR.
    WriteFile("all.txt", "\xEF\xBB\xBFnot this one\r\npackage pw\n" + own + "\r");
    r = Trovesmith("verify p.exe --passwords all.txt");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "encrypted: 2 files, 2 of them decrypted and whole\nunsigned\n");
    // The blank after the second password belongs to it, so that line no longer fits b.txt and
    // only a.txt can be decrypted.
    WriteFile("some.txt", "package pw\r\n" + own + " \r\n");
    // The option is accepted before the package name as well as after it.
    r = Trovesmith("verify --passwords some.txt p.exe");
    EXPECT_EQ(r.status, 1);
    // Names the file by its section, then still counts what could be decrypted: 1 of 2.
    EXPECT_EQ(r.out, "no line of the passwords file is the password of \"<root>\\b.txt\"\n"
                     "encrypted: 2 files, 1 of them decrypted and whole\nunsigned\n");
    r = Trovesmith("verify p.exe --passwords missing.txt");
    EXPECT_EQ(r.status, 1);
    // Only the file's name is looked for, so the wording of the message may change.
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
}
