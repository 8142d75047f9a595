/*
 * Checks the path from a written package description to the finished package and back. Text goes
 * through ParseDescription and BuildPackage, and the resulting bytes are opened again with
 * TSectionImage, the archive readers and the runtime's own settings and password readers, so
 * writer and reader are held to the same format. Source files come from a temporary tree made for
 * each test that builds. The refusal tests compare the start or a part of the message, because the
 * file name and line number in it are part of what is promised.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <sys/stat.h>

#include "archive/ArchiveReader.h"
#include "archive/BlockReader.h"
#include "extraction/Archive.h"
#include "builder/PackageBuilder.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "package/TextReader.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for one test, removed with its contents when the object goes out of scope.
// The process id keeps parallel test runs apart, and the object's address keeps apart two trees
// alive in one process.
struct TempTree {
    fs::path root = fs::temp_directory_path() / ("ts-builder-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    TempTree() { fs::create_directories(root); }
    ~TempTree() { fs::remove_all(root); }
    void Write(const std::string& relative, const std::string& bytes) {
        fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before a build reads them. Writing the same path again replaces the file.
        std::ofstream(p, std::ios::binary) << bytes;
    }
};

// 64 bytes, the size of a DOS header, standing in front of the sections as the runtime program.
// The lengths are explicit because the zero bytes would end a plain C string. The third byte is
// 0x90, which the build test relies on.
const std::string kRuntime = std::string("MZ\x90", 3) + std::string(61, '\0');

// The data of a one-member section, expanded in memory.
std::string MemberOf(const TSectionImage& image, const std::string& section) {
    // Expands into a folder named after the process id, reads the one file back and deletes the
    // folder, so that the next call starts with an empty one. The listed name serves as the file's
    // path below that folder.
    TMemoryStream archive(image.ReadSection(section));
    TStringList names;
    TArchive reader;
    reader.ListArchiveStream(archive, names);
    EXPECT_EQ(names.Count(), 1) << section;
    fs::path out = fs::temp_directory_path() / ("ts-member-" + std::to_string(::getpid()));
    fs::create_directories(out);
    reader.SetTargetPath(out.string());
    // Listing has moved the position in the stream, so it goes back to the start before the
    // expansion reads the same archive.
    archive.Seek(0, os::SeekOrigin::Begin);
    reader.ExpandArchiveStream(archive, nullptr);
    std::string bytes = ReadWholeFile((out / names[0]).string());
    fs::remove_all(out);
    return bytes;
}

}  // namespace

TEST(PackageDescription, EveryPackageKeyReachesItsSettingsLine) {
    const std::string text =
        "[package]\n"
        "title = My Title\nopen-after = <root>\\readme.txt\nsite-text = Example\nsite-url = https://e.example/\n"
        "affiliate-id = a&b\ndisplay-mode = 3\nextract-to-temp = yes\nrun-after = yes\n"
        "run-after-command = <root>\\setup.exe\nstart-url = https://start.example/\nbanner = no\n"
        "width = 800\nheight = 600\nmaximized = yes\nbrand-label = no\nextract-caption = Install now\n"
        "use-icon = yes\n";
    PackageDescription d = ParseDescription(text, "demo.pkg");
    // The text has one CRLF-ended line per setting, in a fixed order, and yes and no become 1 and
    // 0. The banner line runs the other way: banner = no gives 1, while brand-label = no gives 0.
    EXPECT_EQ(InfoText(d.settings),
              "My Title\r\n<root>\\readme.txt\r\nExample\r\nhttps://e.example/\r\na&b\r\n3\r\n1\r\n1\r\n"
              "<root>\\setup.exe\r\nhttps://start.example/\r\n1\r\n800\r\n600\r\n1\r\n0\r\nInstall now\r\n1\r\n");
}

TEST(PackageDescription, DefaultsGiveTheWindowsOwnLook) {
    PackageDescription d = ParseDescription("[package]\n", "x");
    // Settings without a value still take up an empty line, because the reader knows a setting
    // only by its line number. Width 604 comes before height 669.
    EXPECT_EQ(InfoText(d.settings), "Title\r\n\r\nSitename\r\n\r\n\r\n0\r\n0\r\n0\r\n\r\n\r\n0\r\n604\r\n669\r\n0\r\n1\r\nExtract\r\n0\r\n");
}

TEST(PackageDescription, ErrorsNameFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[package]\nwidth = wide\n", "d.pkg:2: 'wide' is not a whole number"},
        {"[package]\ncolour = red\n", "d.pkg:2: unknown key 'colour' in [package]"},
        {"title = x\n", "d.pkg:1: 'title' before any section"},
        {"[package]\n[files]\n", "d.pkg:2: unknown section [files]"},
        {"[package]\n\n[file]\npath = a.txt\n", "d.pkg:4: [file] needs a source"},
        {"[file]\nsource = a\nmethod = zip\n", "d.pkg:3: unknown method 'zip'"},
        {"[package]\nmaximized = perhaps\n", "d.pkg:2: 'perhaps' is not yes or no"},
        {"[shortcut]\ntarget = <root>\\a.exe\n", "d.pkg:2: [shortcut] needs a target and a name"},
    };
    for (const auto& c : cases) {
        try {
            ParseDescription(c.text, "d.pkg");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EDescriptionError& e) {
            // Only the beginning is compared, so a message may go on with advice. An exception of
            // another type is not caught here and fails the test.
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
        }
    }
}

TEST(PackageBuilder, ScrambleIsItsOwnInverseAndRefusesLineBreaks) {
    // Each byte is XORed with its position counted from 1: 'a' 0x61 with 1, 'b' 0x62 with 2 and
    // 'c' 0x63 with 3 each give 0x60. XOR undoes itself, so the same function also restores the
    // text.
    EXPECT_EQ(Scramble("abc"), std::string("\x60\x60\x60", 3));
    EXPECT_EQ(Scramble(Scramble("secret")), "secret");
    // 'l' (0x6C) XOR 6... find a byte that turns into LF: '\x0B' XOR 1 = '\n'.
    EXPECT_THROW(PasswordText("\x0B", {}), EControlTextError);
    // The first line is the package password, empty here, followed by a pair of lines for each
    // file: the path in clear and its scrambled password. "ab" gives 0x60 0x60, so the position
    // starts again at 1 for each password.
    EXPECT_EQ(PasswordText("", {{"<root>\\a.txt", "ab"}}), "\r\n<root>\\a.txt\r\n\x60\x60\r\n");
}

TEST(PackageBuilder, BuildsSectionsInStableOrderThatReadBack) {
    TempTree tree;
    tree.Write("readme.htm", "<p>Hello</p>");
    tree.Write("files/b.txt", "bee");
    tree.Write("files/sub/a.txt", std::string(5000, 'a'));
    tree.Write("top.txt", "top");
    tree.Write("top.txt2", "top two");
    const std::string text =
        "[package]\ntitle = T\ndocument = readme.htm\npassword = pw\nencryption = none\nsolid = no\n"
        "[file]\npath = top.txt2\nsource = top.txt2\n"
        "[file]\npath = top.txt\nsource = top.txt\npassword = filepw\n"
        "[folder]\npath = docs\nsource = files\nmethod = rle\n"
        "[shortcut]\ntarget = <root>\\top.txt\nlocation = Desktop\nname = Top\n";
    PackageDescription d = ParseDescription(text, "t.pkg");
    std::string bytes = BuildPackage(d, tree.root.string(), kRuntime);
    // Building twice must not let the time, the order of a directory listing or memory addresses
    // into the output.
    EXPECT_EQ(bytes, BuildPackage(d, tree.root.string(), kRuntime)) << "same description, same bytes";
    // kRuntime has 0x90 here, so the builder changes this byte of the runtime it is given.
    EXPECT_EQ(bytes[2], '\0');

    TSectionImage image(bytes);
    std::vector<std::string> names;
    // Sections are numbered from 1, so the loop includes SectionCount().
    for (int i = 1; i <= image.SectionCount(); ++i) names.push_back(image.SectionName(i));
    // The package's own sections come first, then the files sorted by package path and not in the
    // order described: top.txt2 is described first but follows top.txt. With solid = no each file
    // has a section of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"UTF8.PAK", "DOCUMENT.PAK", "PASSWORD.PAK", "INFO.PAK", "SHORTCUT.PAK",
                                               "<root>\\docs\\b.txt", "<root>\\docs\\sub\\a.txt",
                                               "<root>\\top.txt", "<root>\\top.txt2"}));
    EXPECT_EQ(image.ReadSection("UTF8.PAK"), "UTF-8") << "the mark of a UTF-8 package";
    EXPECT_EQ(MemberOf(image, "<root>\\top.txt"), "top");
    EXPECT_EQ(MemberOf(image, "<root>\\top.txt2"), "top two");
    EXPECT_EQ(MemberOf(image, "<root>\\docs\\sub\\a.txt"), std::string(5000, 'a'));
    EXPECT_EQ(MemberOf(image, "DOCUMENT.PAK"), "<p>Hello</p>");
    // The file password is stored with the full package path, <root> included, although the
    // description gives just top.txt.
    EXPECT_EQ(MemberOf(image, "PASSWORD.PAK"), PasswordText("pw", {{"<root>\\top.txt", "filepw"}}));
    // Four lines: target, location, a setting the description leaves out, and name. The empty
    // third line must stay, or the name would move up into its place.
    EXPECT_EQ(MemberOf(image, "SHORTCUT.PAK"), "<root>\\top.txt\r\nDesktop\r\n\r\nTop\r\n");
}

// method = auto follows the package's compression: zstd at fast and normal (and by default),
// LZMA at max; a file that would not shrink is stored; a method given stays. Every file reads
// back as it was, and the same description gives the same bytes although both cores compress.
TEST(PackageBuilder, CompressionChoosesTheMethodOfAutoFiles) {
    TempTree tree;
    std::string text;
    // Over 40,000 bytes of nearly equal lines, which the compressing methods can shrink well.
    for (int i = 0; text.size() < 40000; ++i) text += "line " + std::to_string(i % 97) + " of a text file\n";
    std::string noise;
    // A linear congruential generator with a fixed seed, so every run gets the same bytes.
    // Unsigned arithmetic wraps as intended, and the shift takes high bits because the low bits of
    // such a generator repeat after short periods.
    for (uint32_t x = 1; noise.size() < 20000;) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 23);
    tree.Write("text.txt", text);
    tree.Write("noise.bin", noise);
    tree.Write("given.txt", text);
    struct Case {
        const char* compression;  // empty: not given
        const char* textId;
    } cases[] = {{"", "ZST"}, {"fast", "ZST"}, {"normal", "ZST"}, {"max", "LZM"}};
    for (const Case& c : cases) {
        std::string description = "[package]\ntitle = T\nsolid = no\n";
        // With an empty value the key is left out entirely, which tests the default and not an
        // empty setting.
        if (*c.compression) description += std::string("compression = ") + c.compression + "\n";
        description += "[file]\npath = text.txt\nsource = text.txt\n[file]\npath = noise.bin\nsource = noise.bin\n"
                       "[file]\npath = given.txt\nsource = given.txt\nmethod = lzh\n";
        const PackageDescription d = ParseDescription(description, "t.pkg");
        const std::string bytes = BuildPackage(d, tree.root.string(), kRuntime);
        EXPECT_EQ(bytes, BuildPackage(d, tree.root.string(), kRuntime)) << c.compression;
        TSectionImage image(bytes);
        // Three letters at offset 5 of the section's data name the method used for the member.
        EXPECT_EQ(image.ReadSection("<root>\\text.txt").substr(5, 3), c.textId) << c.compression;
        EXPECT_EQ(image.ReadSection("<root>\\noise.bin").substr(5, 3), "NON") << c.compression;
        EXPECT_EQ(image.ReadSection("<root>\\given.txt").substr(5, 3), "LZH") << c.compression;
        EXPECT_EQ(MemberOf(image, "<root>\\text.txt"), text) << c.compression;
        EXPECT_EQ(MemberOf(image, "<root>\\noise.bin"), noise) << c.compression;
        EXPECT_EQ(MemberOf(image, "<root>\\given.txt"), text) << c.compression;
    }
    try {
        ParseDescription("[package]\ntitle = T\ncompression = best\n[file]\npath = a\nsource = a\n", "t.pkg");
        ADD_FAILURE() << "compression = best taken";
    } catch (const EDescriptionError& e) {
        EXPECT_EQ(e.Message().rfind("t.pkg:3: compression 'best' is not known", 0), 0u) << e.Message();
    }
}

TEST(PackageBuilder, RefusesPathsLeavingTheRootAndMissingFiles) {
    TempTree tree;
    tree.Write("a.txt", "a");
    // Each text breaks one rule: a climb above the root, directly or after docs (one level down,
    // two up), a drive letter, a missing source, nul, which Windows reserves even with an
    // extension, and two paths that differ only in case and so are one file on Windows.
    const char* bad[] = {
        "[file]\npath = ..\\evil.txt\nsource = a.txt\n",
        "[file]\npath = docs\\..\\..\\evil.txt\nsource = a.txt\n",
        "[file]\npath = C:\\evil.txt\nsource = a.txt\n",
        "[file]\npath = a.txt\nsource = missing.txt\n",
        "[file]\npath = docs\\nul.txt\nsource = a.txt\n",
        "[file]\npath = a.txt\nsource = a.txt\n[file]\npath = A.TXT\nsource = a.txt\n",
    };
    for (const char* text : bad)
        EXPECT_THROW(BuildPackage(ParseDescription(text, "b.pkg"), tree.root.string(), kRuntime), EBuildError) << text;
}

// A [folder] packs what lies in it: a link that leaves it is refused (it could carry any file
// of the machine into the package), one inside it is followed, and a link back to a folder
// above ends the walk with a message instead of going round until a name is too long.
TEST(PackageBuilder, FolderLinksStayInsideTheFolder) {
    TempTree tree;
    tree.Write("outside/secret.txt", "secret");
    tree.Write("files/a.txt", "a");
    tree.Write("files/sub/b.txt", "b");
    const std::string text = "[folder]\nsource = files\nsolid = no\n";
    // Parses and builds afresh on each call, so the result reflects the links in the tree at that
    // moment.
    auto build = [&] { return BuildPackage(ParseDescription(text, "f.pkg"), tree.root.string(), kRuntime); };
    // Gives the refusal's message, or an empty string when the build succeeds.
    auto refusal = [&]() -> std::string {
        try {
            build();
        } catch (const EBuildError& e) {
            return e.Message();
        }
        return "";
    };
    // The plain tree must build first; otherwise the refusals below could have a cause other than
    // the links.
    EXPECT_EQ(refusal(), "");
    // A relative target is resolved from the folder that holds the link, so this one points at
    // files/sub/b.txt.
    fs::create_symlink("sub/b.txt", tree.root / "files/again.txt");
    fs::create_directory_symlink("sub", tree.root / "files/sub2");
    EXPECT_EQ(refusal(), "") << "links inside the folder";
    TSectionImage image(build());
    EXPECT_EQ(MemberOf(image, "<root>\\again.txt"), "b");
    // Files reached through a folder link are packed under the link's name, so b.txt is in the
    // package below both sub and sub2.
    EXPECT_EQ(MemberOf(image, "<root>\\sub2\\b.txt"), "b");

    // The first three links leave the folder. The loop case points at files itself, which is not
    // outside but is a parent of the link. The last two have no target that can be reached, one
    // pointing at itself and one at a missing name.
    const struct {
        const char* link;
        fs::path target;
        bool folder;
        const char* message;  // a part of it
    } cases[] = {
        {"files/leak.txt", tree.root / "outside/secret.txt", false, ", outside the folder 'files'; copy what it points at"},
        {"files/leaks", tree.root / "outside", true, ", outside the folder 'files'; copy what it points at"},
        {"files/etc", "/etc", true, "is a link to '/etc', outside the folder 'files'"},
        {"files/sub/loop", tree.root / "files", true, "a link loop; remove the link"},
        {"files/self", tree.root / "files/self", false, "is a link that leads nowhere or round in a loop"},
        {"files/dangling", tree.root / "files/gone.txt", false, "is a link that leads nowhere or round in a loop"},
    };
    for (const auto& c : cases) {
        const fs::path link = tree.root / c.link;
        if (c.folder) fs::create_directory_symlink(c.target, link);
        else fs::create_symlink(c.target, link);
        const std::string message = refusal();
        // Searching for a part lets the message also contain the temporary path, which differs
        // from run to run. An accepted build gives an empty message and fails here.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.link << ": " << message;
        EXPECT_EQ(message.rfind("f.pkg:2: ", 0), 0u) << message;
        // Removes the link and not what it points at, so the next case meets only its own link in
        // an otherwise unchanged tree.
        fs::remove(link);
    }
}

namespace {

// Records what the runtime's settings reader applies, one text per line number.
struct RecordedSettings : TPackageSettingsTarget {
    // Indexed by line number: 1 to 17 are the settings and 0 stays empty, which is why the
    // expected list below starts with an empty text.
    std::vector<std::string> lines = std::vector<std::string>(18);
    int records = 0;
    void SetTitle(const std::string& t) override { lines[1] = t; }
    void SetOpenAfterPath(const std::string& t) override { lines[2] = t; }
    void SetSiteLinkText(const std::string& t) override { lines[3] = t; }
    void SetSiteUrl(const std::string& t) override { lines[4] = t; }
    void SetAffiliateId(const std::string& t) override { lines[5] = t; }
    void SetDisplayMode(int32_t v) override { lines[6] = std::to_string(v); }
    // to_string promotes the byte to int, so a 1 is recorded as the digit "1" and not as a
    // character code.
    void SetExtractToTemp(uint8_t v) override { lines[7] = std::to_string(v); }
    void SetRunAfter(uint8_t v) override { lines[8] = std::to_string(v); }
    void SetRunAfterCommand(const std::string& t) override { lines[9] = t; }
    void SetStartUrl(const std::string& t) override { lines[10] = t; }
    void SetBannerSwitch(int32_t v) override { lines[11] = std::to_string(v); }
    void SetWindowWidth(int32_t v) override { lines[12] = std::to_string(v); }
    void SetWindowHeight(int32_t v) override { lines[13] = std::to_string(v); }
    void SetMaximized(int32_t v) override { lines[14] = std::to_string(v); }
    void SetBrandLabel(int32_t v) override { lines[15] = std::to_string(v); }
    void SetExtractCaption(const std::string& t) override { lines[16] = t; }
    void SetUseIcon(int32_t v) override { lines[17] = std::to_string(v); }
    void RecordDone() override { ++records; }
};

}  // namespace

TEST(PackageBuilder, TheRuntimeReadsEverySettingAndPasswordAsDescribed) {
    PackageDescription d = ParseDescription(
        "[package]\ntitle = T\nopen-after = <root>\\a.txt\nsite-text = S\nsite-url = http://s/\naffiliate-id = 7\n"
        "display-mode = 2\nextract-to-temp = yes\nrun-after = yes\nrun-after-command = cmd\nstart-url = http://u/\n"
        "banner = no\nwidth = 640\nheight = 480\nmaximized = yes\nbrand-label = no\nextract-caption = Go\n"
        "use-icon = yes\npassword = Secret pass\n",
        "r.pkg");
    TTextReader info(InfoText(d.settings));
    RecordedSettings applied;
    // Every value passes through InfoText and back, so a line swapped on one side only shows up as
    // a text at the wrong index.
    ReadPackageSettings(info, applied);
    EXPECT_EQ(applied.records, 1) << "exactly one record, no trailing empty line";
    const std::vector<std::string> expected = {"",    "T",   "<root>\\a.txt", "S",   "http://s/", "7",
                                               "2",   "1",   "1",             "cmd", "http://u/", "1",
                                               "640", "480", "1",             "0",   "Go",        "1"};
    EXPECT_EQ(applied.lines, expected);

    // Longer than 255 characters, so a length kept in a single byte would lose part of it.
    std::string longPassword(300, 'p');
    TTextReader passwords(PasswordText(d.settings.password, {{"<root>\\a.txt", "one"}, {"<root>\\b.txt", longPassword}}));
    std::string package;
    TStringList files, filePasswords;
    // Fills two lists in step: the password at an index belongs to the file at the same index.
    ReadPasswordFile(passwords, package, files, filePasswords);
    EXPECT_EQ(package, "Secret pass");
    // Stops the test if a file is missing, since the lines below index into both lists.
    ASSERT_EQ(files.Count(), 2);
    EXPECT_EQ(files[1], "<root>\\b.txt");
    EXPECT_EQ(filePasswords[0], "one");
    EXPECT_EQ(filePasswords[1], longPassword);
}

namespace {

// A password whose 35th character scrambles to Ctrl+Z ('9' XOR 35 = 0x1A).
const std::string kCutPassword = std::string(34, 'p') + "9";

}  // namespace

TEST(PackageBuilder, RefusesWhatTheRuntimeWouldRefuseOrMisplaceNamingFileAndLine) {
    TempTree tree;
    tree.Write("a.txt", "a");
    // This name and the next are small and capital e with acute. They are two files on a
    // case-sensitive system but one on Windows, so the builder has to fold case beyond ASCII.
    tree.Write("dir/\xC3\xA9.txt", "e");
    tree.Write("dir/\xC3\x89.txt", "E");
    // Byte E9 announces a three-byte UTF-8 sequence, but 't' follows it, so the name is not valid
    // UTF-8.
    tree.Write("latin1/\xE9t\xE9.txt", "from a system that names files in Windows-1252");
    tree.Write("odd/x*y.txt", "star");
    // Opening a pipe that has no writer blocks, so a builder that opened it before checking its
    // type would hang here instead of failing.
    ASSERT_EQ(::mkfifo((tree.root / "fifo").c_str(), 0600), 0);
    const struct {
        std::string text;
        const char* message;  // the whole message begins with it
    } cases[] = {
        {"[file]\npath = a<root>\\b.txt\nsource = a.txt\n", "b.pkg:2: package path 'a<root>\\b.txt' holds the placeholder <root>"},
        {"[file]\npath = <ROOT>\\b.txt\nsource = a.txt\n", "b.pkg:2: package path '<ROOT>\\b.txt' holds the placeholder <root>"},
        {"[file]\npath = what?.txt\nsource = a.txt\n", "b.pkg:2: package path 'what?.txt' holds one of * ? \" | < >"},
        {"[file]\npath = a|b\nsource = a.txt\n", "b.pkg:2: package path 'a|b' holds one of * ? \" | < >"},
        {"[file]\npath = a\x1B[2J\nsource = a.txt\n", "b.pkg:2: package path 'a\\x1B[2J' holds a control byte"},
        {"[file]\npath = x.txt.\nsource = a.txt\n", "b.pkg:2: package path 'x.txt.' has a name ending with a dot or a space"},
        {"[file]\npath = docs \\x.txt\nsource = a.txt\n", "b.pkg:2: package path 'docs \\x.txt' has a name ending with a dot"},
        {"[file]\npath = \xD0\x96.txt\nsource = a.txt\n\n[file]\npath = \xD0\xB6.txt\nsource = a.txt\n",
         "b.pkg:6: package path '\xD0\xB6.txt' is one file with '\xD0\x96.txt' (given at b.pkg:2)"},
        {"[file]\npath = \xC3\xA9.txt\nsource = a.txt\n\n[file]\npath = \xC3\x89.txt\nsource = a.txt\n",
         "b.pkg:2: package path '\xC3\xA9.txt' is one file with '\xC3\x89.txt' (given at b.pkg:6)"},
        {"[folder]\npath = d\nsource = dir\n",
         "b.pkg:3: package path 'd\\\xC3\xA9.txt' is one file with 'd\\\xC3\x89.txt' (given at b.pkg:3)"},
        {"[folder]\npath = l\nsource = latin1\n",
         "b.pkg:3: package path 'l\\\\xE9t\\xE9.txt' is not UTF-8: \\xE9 begins a 3-byte sequence that is cut short"},
        {"[file]\npath = a\nsource = a.txt\n[file]\npath = a\\b.txt\nsource = a.txt\n",
         "b.pkg:5: package path 'a\\b.txt' lies below the file 'a' (given at b.pkg:2)"},
        {"[file]\npath = A\\b.txt\nsource = a.txt\n[file]\npath = a\nsource = a.txt\n",
         "b.pkg:5: package path 'a' is also the folder of 'A\\b.txt' (given at b.pkg:2)"},
        {"[folder]\nsource = odd\n", "b.pkg:2: package path 'x*y.txt' holds one of * ? \" | < >"},
        {"[file]\npath = f\nsource = fifo\n", "b.pkg:3: file 'fifo' is not a regular file"},
        {"[folder]\npath = all\nsource = .\n", "b.pkg:3: file 'all\\fifo' is not a regular file"},
        {"[file]\npath = n\nsource = /dev/null\n", "b.pkg:3: file '/dev/null' is not a regular file"},
        {"[package]\ndocument = fifo\n", "b.pkg:2: document 'fifo' is not a regular file"},
        {"[package]\ntitle = a\x1A" "b\n", "b.pkg:2: 'title' must be one line without a Ctrl+Z (0x1A) byte"},
        {"[package]\nextract-caption = \x1A\n", "b.pkg:2: 'extract-caption' must be one line without a Ctrl+Z (0x1A) byte"},
        // Only a package whose passwords are a gate stores them.
        {"[package]\npassword = " + kCutPassword + "\nencryption = none\n", "b.pkg:2: this password cannot be stored: scrambled, it holds"},
        {"[file]\npath = a.txt\nsource = a.txt\npassword = " + kCutPassword + "\n[package]\nencryption = none\n",
         "b.pkg:4: this password cannot be stored: scrambled, it holds a line break or a Ctrl+Z (0x1A)"},
        {"[folder]\nsource = dir\npassword = \x0B\n[package]\nencryption = NONE\n", "b.pkg:3: this password cannot be stored"},
    };
    for (const auto& c : cases) {
        try {
            // Parsing and building share the try block, so a case may be refused at either step as
            // long as the error is an EBuildError.
            BuildPackage(ParseDescription(c.text, "b.pkg"), tree.root.string(), kRuntime);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EBuildError& e) {
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << c.text << "\n  gave: " << e.Message();
        }
    }
}

TEST(PackageBuilder, ALongPasswordThatDoesNotScrambleToCtrlZIsKept) {
    TempTree tree;
    tree.Write("a.txt", "a");
    // The 35th character is '8': 0x38 XOR 35 gives 0x1B, one above Ctrl+Z, so it may be stored.
    // The 30 characters after it show that nothing behind that position is cut off.
    const std::string password = std::string(34, 'p') + "8" + std::string(30, 'q');
    PackageDescription d = ParseDescription("[package]\npassword = " + password + "\nencryption = none\n"
                                            "[file]\npath = a.txt\nsource = a.txt\n"
                                            "password = " + password + "\n", "k.pkg");
    // The same password is used for the package and for the file, so both places in the password
    // section are read back.
    TSectionImage image(BuildPackage(d, tree.root.string(), kRuntime));
    TTextReader reader(MemberOf(image, "PASSWORD.PAK"));
    std::string package;
    TStringList files, passwords;
    ReadPasswordFile(reader, package, files, passwords);
    EXPECT_EQ(package, password);
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(passwords[0], password);
}

// Blocks hold runs of files in path order; a file kept out of blocks ends a run and keeps a
// section of its own between them; every file reads back.
TEST(PackageBuilder, BlocksHoldRunsInPathOrder) {
    TempTree tree;
    // A minimal Windows program: "MZ" and 58 zero bytes reach offset 0x3C, where four
    // little-endian bytes give 0x40 as the place of the PE signature, and the signature follows
    // exactly there.
    std::string program = "MZ" + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) + std::string("PE\0\0", 4);
    program += std::string(3000, '\x90');
    // Each compressible, so that every file takes the stream method and may go into a block.
    auto text = [](const std::string& word) {
        // Repeats the word until there are at least 400 bytes: "alpha " has 6, so 67 rounds give
        // 402.
        std::string repeated;
        while (repeated.size() < 400) repeated += word + " ";
        return repeated;
    };
    // The map keeps its keys sorted, so the description lists the files in path order, and the
    // same map later supplies the expected contents.
    const std::map<std::string, std::string> contents = {
        {"a.txt", text("alpha")}, {"b.dll", program + "b"}, {"c.htm", text("<p>gamma</p>")},
        {"d.txt", text("delta")}, {"e.exe", program + "e"}, {"sub/f.htm", text("<p>phi</p>")},
        {"zz", text("no extension")},
    };
    for (const auto& [path, bytes] : contents) tree.Write(path, bytes);
    // The grouping must be the same at both levels, whichever method packs the blocks.
    for (const char* compression : {"normal", "max"}) {
        std::string description = std::string("[package]\ntitle = T\ncompression = ") + compression + "\n";
        for (const auto& [path, bytes] : contents) {
            std::string packagePath = path;
            // Package paths use backslashes, while the source keeps the slashes of the file
            // system.
            std::replace(packagePath.begin(), packagePath.end(), '/', '\\');
            description += "[file]\npath = " + packagePath + "\nsource = " + path + "\n";
            // Appended to the [file] section just written, so it applies to d.txt alone.
            if (path == "d.txt") description += "solid = no\n";
        }
        TSectionImage image(BuildPackage(ParseDescription(description, "t.pkg"), tree.root.string(), kRuntime));
        std::vector<std::string> sections;
        for (int32_t n = 1; n <= image.SectionCount(); ++n) {
            const std::string name = image.SectionName(n);
            if (name.rfind("<block>", 0) != 0) {
                // Only packed files are recorded; the package's own sections, such as INFO.PAK,
                // are passed over.
                if (name.rfind("<root>", 0) == 0) sections.push_back(name);
                continue;
            }
            TMemoryStream stream(image.ReadSection(name));
            TArchiveReader reader(stream);
            const std::vector<TArchiveMember> members = reader.List();
            std::string names;
            // A new state for each block section, declared before the block reader so that it
            // outlives it.
            TCodecState state;
            TBlockReader block(reader, stream, members, state);
            for (size_t i = 0; i < members.size(); ++i) {
                names += (names.empty() ? "" : " ") + members[i].Name;
                TMemoryStream out;
                block.Expand(i, out);
                std::string path = members[i].Name.substr(7);
                std::replace(path.begin(), path.end(), '\\', '/');
                EXPECT_EQ(out.Data(), contents.at(path)) << compression << " " << path;
            }
            sections.push_back(name + ": " + names);
        }
        ASSERT_EQ(sections.size(), 3u) << compression;
        // Text and program files share a block. Block names carry a six-digit number counted from
        // 1.
        EXPECT_EQ(sections[0], "<block>000001: <root>\\a.txt <root>\\b.dll <root>\\c.htm") << compression;
        EXPECT_EQ(sections[1], "<root>\\d.txt") << compression;
        // d.txt ended the first run, so the files after it go into a second block and do not join
        // the first, which keeps the sections in path order.
        EXPECT_EQ(sections[2], "<block>000002: <root>\\e.exe <root>\\sub\\f.htm <root>\\zz") << compression;
        // The file kept out of the blocks is an ordinary one-member section, readable without the
        // block reader.
        EXPECT_EQ(MemberOf(image, "<root>\\d.txt"), contents.at("d.txt")) << compression;
    }
}
