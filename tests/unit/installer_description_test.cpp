// The installer's keys in a description, what the builder packs below a [folder], and the
// builder's messages: each at the line that shows it, with a fix, and warnings for what the
// package's user would see but the publisher hardly meant.
#include <gtest/gtest.h>

#include "archive/ArchiveReader.h"
#include "builder/PackageBuilder.h"
#include "package/ControlSections.h"
#include "package/InstallSettings.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"
#include "tests/unit/MinimalProgram.h"
#include "tests/unit/TestFolder.h"

// The tables below name only the settings each case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The message of a refused description, or "accepted".
std::string Refused(const std::string& text) {
    // Parsing and building share one try block, so the message may come from either, and a
    // description that cannot be parsed is refused before its files are looked at. An exception of
    // another type passes through and fails the test.
    try {
        // The name p.pkg is what the expected messages begin with, as in p.pkg:5:.
        BuildPackage(ParseDescription(text, "p.pkg"), ".", MinimalRuntime());
    } catch (const EBuildError& e) {
        return e.Message();
    }
    // A description that should have been refused then fails the comparison with a readable word.
    return "accepted";
}

// The warnings of a description that builds.
std::vector<std::string> Warnings(const std::string& text, const std::vector<std::string>& ownFiles = {}) {
    // The parser leaves its own warnings in the description. They are copied first, and the same
    // list goes to the builder, so an expected list covers both stages.
    PackageDescription d = ParseDescription(text, "p.pkg");
    d.ownFiles = ownFiles;
    std::vector<std::string> warnings = d.warnings;
    BuildPackage(d, ".", MinimalRuntime(), &warnings);
    return warnings;
}

std::vector<std::string> SectionNames(const std::string& package) {
    TSectionImage image(package);
    std::vector<std::string> names;
    // Sections are numbered from 1, hence the inclusive bound. Names are kept in the order of the
    // package, so a comparison checks the order too.
    for (int32_t n = 1; n <= image.SectionCount(); ++n) names.push_back(image.SectionName(n));
    return names;
}

// Reads a section as an archive of one file and returns the file's name, a colon and its expanded
// contents, so one comparison covers both.
std::string MemberText(const std::string& package, const std::string& section) {
    TSectionImage image(package);
    TMemoryStream archive(image.ReadSection(section));
    // The reader works on the stream declared before it, which therefore has to outlive it.
    TArchiveReader reader(archive);
    const std::vector<TArchiveMember> members = reader.List();
    // The count comes back as text in place of a result, so the caller's comparison fails and
    // shows how many members there were.
    if (members.size() != 1) return "members: " + std::to_string(members.size());
    reader.CheckHead();
    TCodecState state;
    TMemoryStream text;
    reader.Expand(members[0], text, state);
    return members[0].Name + ":" + text.Data();
}

const char kPlainFace[] = "[package]\ntitle = App\nsite-text = Example\n";

}  // namespace

TEST(InstallerKeys, APackageWithoutThemIsOfThePlainFormat) {
    TestFolder folder;
    WriteFile("a.txt", "a");
    const std::string package =
        BuildPackage(ParseDescription(std::string(kPlainFace) + "[file]\npath = a.txt\nsource = a.txt\n", "p.pkg"), ".",
                     MinimalRuntime());
    // The whole list is compared, so an install or licence section added without need would fail
    // here.
    EXPECT_EQ(SectionNames(package), (std::vector<std::string>{"UTF8.PAK", "INFO.PAK", "<root>\\a.txt"}));
}

TEST(InstallerKeys, EachKeyReachesInstallPakAndReadsBack) {
    TestFolder folder;
    WriteFile("setup.exe", "MZ");
    WriteFile("My Setup.exe", "MZ");
    WriteFile("licence.rtf", "{\\rtf1 Licence}");
    // The byte order mark and the two-byte letter show below whether the licence is stored byte
    // for byte.
    WriteFile("licence.txt", "\xEF\xBB\xBFLicence \xC3\xA9");
    // Each expected value names the settings its keys change and leaves the rest at their
    // defaults, so a key that disturbs another setting fails. Words such as Overwrite are read
    // without regard to case. A program below <root> sets RunAfterRoot and gets quotes in INFO.PAK
    // when its path holds a blank; notepad.exe does neither. With cleanup, RunAfterWait is
    // expected although no key asks for it, since the files must not go while the program runs.
    const struct {
        const char* keys;
        TInstallSettings expected;
        const char* infoCommand;  // line 9 of INFO.PAK
    } cases[] = {
        {"destination = <ProgramFiles>\\App\n", {.Destination = "<ProgramFiles>\\App"}, ""},
        {"destination = C:\\Apps\\App\n", {.Destination = "C:\\Apps\\App"}, ""},
        {"on-clash = Overwrite\n", {.OnClash = TClashRule::Overwrite}, ""},
        {"on-clash = rename\n", {.OnClash = TClashRule::Rename}, ""},
        {"on-clash = ask\n", {.OnClash = TClashRule::Ask}, ""},
        {"run-after = yes\nrun-after-command = <root>\\setup.exe /q\n", {.RunAfterRoot = true}, "<root>\\setup.exe /q"},
        {"run-after = yes\nrun-after-command = <root>\\My Setup.exe /q\n", {.RunAfterRoot = true},
         "\"<root>\\My Setup.exe\" /q"},
        {"run-after = yes\nrun-after-command = \"<root>\\My Setup.exe\"\n", {.RunAfterRoot = true},
         "\"<root>\\My Setup.exe\""},
        {"run-after = yes\nrun-after-command = notepad.exe\nrun-after-wait = yes\n", {.RunAfterWait = true},
         "notepad.exe"},
        {"extract-to-temp = yes\nrun-after = yes\nrun-after-command = <root>\\setup.exe\ncleanup = yes\n",
         {.RunAfterRoot = true, .RunAfterWait = true, .Cleanup = true}, "<root>\\setup.exe"},
        {"finish-message = App is installed.\n", {.FinishMessage = "App is installed."}, ""},
    };
    for (const auto& c : cases) {
        // Both programs are packed in every case, because a command that begins with <root> is
        // refused unless it names a file of the package.
        const std::string text = std::string(kPlainFace) + c.keys +
                                 "[file]\npath = setup.exe\nsource = setup.exe\n[file]\npath = My Setup.exe\nsource = "
                                 "My Setup.exe\n";
        const PackageDescription d = ParseDescription(text, "p.pkg");
        const std::string package = BuildPackage(d, ".", MinimalRuntime());
        const std::string install = MemberText(package, package::kInstallSection);
        // The prefix is twelve characters long, the number cut off below; ASSERT, because substr
        // would throw on a shorter text.
        ASSERT_EQ(install.rfind("install.txt:", 0), 0u) << c.keys << install;
        EXPECT_EQ(ReadInstallSettings(install.substr(12)), c.expected) << c.keys << install;
        const std::string info = MemberText(package, package::kInfoSection);
        size_t line9 = 0;
        // Steps over eight line ends of two bytes each and so arrives at the start of the ninth
        // line. The member name that MemberText puts in front lengthens the first line but adds
        // none.
        for (int i = 0; i < 8; ++i) line9 = info.find("\r\n", line9) + 2;
        // The line is there without a command too, and is then empty.
        EXPECT_EQ(info.substr(line9, info.find("\r\n", line9) - line9), c.infoCommand) << c.keys;
    }
    // The licence, as written, under a name that says what it is.
    for (const char* file : {"licence.rtf", "licence.txt"}) {
        const std::string text = std::string(kPlainFace) + "licence = " + file + "\n";
        const std::string package = BuildPackage(ParseDescription(text, "p.pkg"), ".", MinimalRuntime());
        // ReadFile gives the bytes on disk, so a dropped byte order mark or converted line end
        // would show.
        EXPECT_EQ(MemberText(package, package::kLicenceSection), std::string(file) + ":" + ReadFile(file));
        // The licence comes last in the package.
        EXPECT_EQ(SectionNames(package).back(), package::kLicenceSection);
    }
}

TEST(InstallerKeys, TheReaderPassesOverWhatItDoesNotKnow) {
    // An unknown key, a line without an equals sign and an unknown value are each passed over
    // without an error. The valid line between them still counts, and on-clash stays at its
    // default.
    EXPECT_EQ(ReadInstallSettings("later-key=1\r\nno equals sign\r\ncleanup=yes\r\non-clash=sideways\r\n"),
              (TInstallSettings{.Cleanup = true}));
    // Every setting differs from its default here, so one lost in writing or reading is noticed.
    // The message holds an equals sign of its own: a line must be split at its first one alone.
    const TInstallSettings all{.Destination = "<Temp>\\x", .OnClash = TClashRule::Skip, .RunAfterRoot = true,
                               .RunAfterWait = true, .Cleanup = true, .FinishMessage = "Done = ok"};
    EXPECT_EQ(ReadInstallSettings(InstallSettingsText(all)), all);
    // Default settings give no text at all, in keeping with the plain package above, which has no
    // section for them.
    EXPECT_EQ(InstallSettingsText({}), "");
    size_t length = 0;
    EXPECT_EQ(KnownFolderAt("<localappdata>\\App", length), TKnownFolder::LocalAppData);
    // The length includes both angle brackets: twelve letters and two more make 14, the offset at
    // which the rest of the path begins.
    EXPECT_EQ(length, 14u);
    // A blank inside the name makes it a different word, which is not a known folder.
    EXPECT_EQ(KnownFolderAt("<Program Files>\\App", length), TKnownFolder::None);
}

// The builder's refusals, each at the line that shows it and with what to write instead.
TEST(BuilderMessages, RefusalsAtTheirOwnLine) {
    TestFolder folder;
    WriteFile("a.txt", "a");
    WriteFile("setup.exe", "MZ");
    // In UTF-8 the byte E9 opens a sequence of three, but the letter t follows, so the text is
    // refused as cut short.
    WriteFile("latin1.txt", "licence \xE9t\xE9");
    // The length of 4 keeps the two zero bytes; without it the file would hold just MZ, which is
    // valid text.
    WriteFile("binary.txt", std::string("MZ\0\0", 4));
    const struct {
        // A std::string, since the UTF-16 cases contain zero bytes that would end a plain literal.
        std::string text;
        const char* message;
    } cases[] = {
        // A key left out is wanted at the section's last line, one given empty at its own.
        {"[package]\ntitle = A\n\n[file]\npath = a.txt\n# a comment\n\n[file]\npath = b\nsource = a.txt\n",
         "p.pkg:5: [file] needs a source (the section from line 4)"},
        {"[file]\npath = a.txt\nsource =\nmethod = lzh\n", "p.pkg:3: [file] needs a source (the section from line 1)"},
        {"[folder]\npath = docs\n\n", "p.pkg:2: [folder] needs a source (the section from line 1)"},
        {"[shortcut]\ntarget = <root>\\a.exe\n", "p.pkg:2: [shortcut] needs a target and a name (the section from line 1)"},
        // Problems of a file at the key that gave them.
        {"[file]\npath = a.txt\nsource = missing.txt\n", "p.pkg:3: file 'missing.txt' not found"},
        {"[file]\nsource = a.txt\npath = ..\\a.txt\n", "p.pkg:3: package path '..\\a.txt' holds \"..\", which is no name: it must stay below the package root"},
        {"[package]\ntitle = A\ndocument = missing.htm\n", "p.pkg:3: document 'missing.htm' not found"},
        {"[package]\n\nlicence = missing.txt\n", "p.pkg:3: licence 'missing.txt' not found"},
        // Unknown words, with the known word nearest to them.
        {"[package]\ntitel = App\n", "p.pkg:2: unknown key 'titel' in [package]; did you mean 'title'?"},
        {"[package]\nlicense = a.txt\n", "p.pkg:2: unknown key 'license' in [package]; did you mean 'licence'?"},
        {"[package]\ncolour = red\n", "p.pkg:2: unknown key 'colour' in [package]"},
        {"[file]\npath = a.txt\nsorce = a.txt\n", "p.pkg:3: unknown key 'sorce' in [file]; did you mean 'source'?"},
        {"[folder]\nexclud = *.bak\n", "p.pkg:2: unknown key 'exclud' in [folder]; did you mean 'exclude'?"},
        {"[shortcut]\ntraget = <root>\\a.txt\n", "p.pkg:2: unknown key 'traget' in [shortcut]; did you mean 'target'?"},
        {"[package]\n[files]\n", "p.pkg:2: unknown section [files]; expected [package], [file], [folder] or "
                                 "[shortcut]; did you mean [file]?"},
        // A UTF-16 text is told by its byte-order mark.
        {std::string("\xFF\xFE[\0p\0", 6), "p.pkg:1: the description is UTF-16 text (it begins with the byte-order "
                                            "mark FF FE); save it as UTF-8 (in Notepad: Save As, Encoding UTF-8)"},
        {std::string("\xFE\xFF\0[", 4), "p.pkg:1: the description is UTF-16 text (it begins with the byte-order "
                                        "mark FE FF); save it as UTF-8 (in Notepad: Save As, Encoding UTF-8)"},
        // The installer's keys.
        {"[package]\ndestination = Program Files\\App\n",
         "p.pkg:2: destination 'Program Files\\App' begins with neither a known folder nor a drive; write one of "
         "<ProgramFiles>, <LocalAppData>, <AppData>, <Documents>, <Desktop>, <Temp> and a folder of the product's "
         "own, like <ProgramFiles>\\App, or a full path like C:\\App"},
        {"[package]\ndestination = <ProgramFiles>\\A?p\n",
         "p.pkg:2: destination '<ProgramFiles>\\A?p' holds one of * ? \" | < > after its start, which no folder name "
         "holds"},
        {"[package]\nextract-to-temp = yes\ndestination = <ProgramFiles>\\App\n",
         "p.pkg:3: destination names a folder, but extract-to-temp = yes puts the files in the temporary folder "
         "without asking; keep one of them"},
        {"[package]\non-clash = replace\n",
         "p.pkg:2: on-clash 'replace' is not a way to settle a clash; write ask (the dialog asks), rename (the old "
         "file is kept as old<name>), overwrite or skip"},
        {"[package]\nrun-after = yes\nrun-after-command = <root>\\setup.exe\n[file]\npath = a.txt\nsource = a.txt\n",
         "p.pkg:3: run-after-command '<root>\\setup.exe' does not begin with a file of the package; add the program "
         "with [file] or [folder], or correct the path (quote it when it holds a blank: \"<root>\\My Setup.exe\" /q)"},
        {"[package]\nrun-after = yes\nrun-after-command = cmd /c <root>\\setup.exe\n",
         "p.pkg:3: run-after-command is passed to the shell unchanged, so '<root>' would stay in it; begin it with "
         "<root>\\ and a file of the package to run that file, or name a file of the package with open-after"},
        {"[package]\nrun-after = yes\nrun-after-command = <root>\\setup.exe <root>\\a.txt\n[file]\npath = setup.exe\n"
         "source = setup.exe\n",
         "p.pkg:3: run-after-command holds '<root>' after its program, where it is passed on unchanged; only the "
         "program at its start is a file of the package"},
        {"[package]\nrun-after-wait = yes\n",
         "p.pkg:2: run-after-wait = yes waits for run-after-command, which runs only with run-after = yes; add it and "
         "run-after-command"},
        {"[package]\nrun-after = yes\nrun-after-command = x.exe\ncleanup = yes\n",
         "p.pkg:4: cleanup = yes removes the files once run-after-command has ended; it needs extract-to-temp = yes, "
         "run-after = yes and run-after-command"},
        {"[package]\nextract-to-temp = yes\nrun-after = yes\nrun-after-command = <root>\\setup.exe\ncleanup = yes\n"
         "[file]\npath = setup.exe\nsource = setup.exe\n[shortcut]\ntarget = <root>\\setup.exe\nlocation = Desktop\n"
         "name = Setup\n",
         "p.pkg:10: shortcut target '<root>\\setup.exe' is removed again by cleanup = yes, and the shortcut would "
         "point at nothing; remove the shortcut or cleanup"},
        {"[package]\nlicence = latin1.txt\n",
         "p.pkg:2: licence 'latin1.txt' is not UTF-8 text: \\xE9 begins a 3-byte sequence that is cut short; save it "
         "as UTF-8"},
        {"[package]\nlicence = binary.txt\n",
         "p.pkg:2: licence 'binary.txt' is neither UTF-8 text nor an RTF document; save it as UTF-8 text (.txt) or as "
         "RTF"},
        {"[package]\nfinish-message = a\x1A\n", "p.pkg:2: 'finish-message' must be one line without a Ctrl+Z (0x1A) byte"},
    };
    // Whole messages are compared, so a change of wording or of a line number in the builder has
    // to be made here as well.
    for (const auto& c : cases) EXPECT_EQ(Refused(c.text), c.message) << c.text;
}

// None of these descriptions is refused: Warnings builds the package, and a refusal would leave it
// as an exception.
TEST(BuilderMessages, WarningsForWhatTheUserWouldSee) {
    TestFolder folder;
    WriteFile("a.txt", "a");
    const struct {
        std::string text;
        std::vector<std::string> warnings;
    } cases[] = {
        {kPlainFace, {}},
        {"[file]\npath = a.txt\nsource = a.txt\n",
         {"p.pkg:1: no title is given, so the window's title panel shows \"Title\"; add title = your product's name",
          "p.pkg:1: no site-text is given, so the site link at the bottom of the window shows \"Sitename\"; add "
          "site-text (and site-url)"}},
        {"# App\n[package]\ntitle = App\nsite-url = https://example.test/\n",
         {"p.pkg:2: no site-text is given, so the site link at the bottom of the window shows \"Sitename\"; add "
          "site-text (and site-url)"}},
        {"[package]\ntitle = \"App\"\nsite-text = 'Example'\n",
         {"p.pkg:2: title = \"App\": the quotes stay part of the value; write title = App unless they are meant",
          "p.pkg:3: site-text = 'Example': the quotes stay part of the value; write site-text = Example unless they "
          "are meant"}},
        {std::string(kPlainFace) + "run-after = yes\nrun-after-command = \"C:\\Program Files\\App\\app.exe\"\n", {}},
        {std::string(kPlainFace) + "destination = <ProgramFiles>\n",
         {"p.pkg:4: destination '<ProgramFiles>' puts the files loose into that folder, among everything else there; "
          "add a folder of the product's own, like <ProgramFiles>\\App"}},
        {std::string(kPlainFace) + "destination = D:\\\n",
         {"p.pkg:4: destination 'D:\\' puts the files loose into that folder, among everything else there; add a "
          "folder of the product's own, like D:\\App"}},
        {std::string(kPlainFace) + "[folder]\nsource = .\nexclude = *.tmp\nexclude = *.txt\n",
         {"p.pkg:6: exclude '*.tmp' matches nothing in '.'"}},
    };
    // The lists are compared whole, so an additional warning fails as much as a missing one.
    for (const auto& c : cases) EXPECT_EQ(Warnings(c.text), c.warnings) << c.text;
}

// What a [folder] packs: never the package being written or the description, never a version
// control folder, nothing an exclude pattern matches.
TEST(FolderWalk, ExcludesVersionControlAndTheBuildsOwnFiles) {
    TestFolder folder;
    for (const char* file : {"app/app.exe", "app/readme.txt", "app/Thumbs.db", "app/docs/guide.txt",
                             "app/docs/old/guide.txt", "app/cache/x.bin", "app/.git/config", "app/sub/.svn/entries",
                             "app/.hg/store", "app/notes.BAK", "app/setup.exe", "app/app.pkg", "app/docs/.gitignore"}) {
        // The parent folders have to exist before the file can be written; for those already made
        // the call does nothing.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        WriteFile(file, file);
    }
    const std::string description = std::string(kPlainFace) +
                                    "[folder]\nsource = app\nexclude = thumbs.db\nexclude = *.bak\nexclude = cache\n"
                                    "exclude = docs\\old\nexclude = ?\nsolid = no\n";
    PackageDescription d = ParseDescription(description, "app\\app.pkg");
    // These paths are set by hand, as the text of a description does not name them. Both files
    // exist below app and would otherwise be packed.
    d.ownFiles = {"app\\app.pkg", "app\\setup.exe"};
    std::vector<std::string> warnings;
    const std::string package = BuildPackage(d, ".", MinimalRuntime(), &warnings);
    // The file .gitignore stays although .git goes: folders of that exact name are left out, not
    // names that begin alike. From app/sub nothing remains, since it holds just a .svn folder.
    EXPECT_EQ(SectionNames(package),
              (std::vector<std::string>{"UTF8.PAK", "INFO.PAK", "<root>\\app.exe", "<root>\\docs\\.gitignore",
                                        "<root>\\docs\\guide.txt", "<root>\\readme.txt"}));
    // The files of the build and the version control folders are left out silently; the useless
    // pattern is the one warning.
    EXPECT_EQ(warnings, (std::vector<std::string>{"app\\app.pkg:10: exclude '?' matches nothing in 'app'"}));

    // Named in a [file], the description or the package is a mistake to be told.
    d = ParseDescription(std::string(kPlainFace) + "[file]\npath = setup.exe\nsource = app/setup.exe\n", "p.pkg");
    // The package is named with the same relative path as the source below, so the two are
    // recognised as one file.
    d.ownFiles = {"app/app.pkg", "app/setup.exe"};
    try {
        BuildPackage(d, ".", MinimalRuntime());
        // Reached when the build goes through; without it the test would pass although nothing was
        // refused.
        ADD_FAILURE() << "the package being built was packed";
    } catch (const EBuildError& e) {
        // A [folder] passes over the package being built, but a [file] names it outright, so it is
        // refused at its source line, the sixth.
        EXPECT_EQ(e.Message(), "p.pkg:6: file 'app/setup.exe' is the package being built, which never goes into the package");
    }
}

// The second argument is the path the system gives for the known folder; it takes the place of the
// bracketed name, and the rest of the text follows unchanged.
TEST(InstallerKeys, KnownFoldersExpand) {
    EXPECT_EQ(ExpandKnownFolder("<ProgramFiles>\\Example App", "C:\\Program Files"), "C:\\Program Files\\Example App");
    EXPECT_EQ(ExpandKnownFolder("<localappdata>\\App", "C:\\Users\\a\\AppData\\Local"), "C:\\Users\\a\\AppData\\Local\\App");
    EXPECT_EQ(ExpandKnownFolder("<Temp>", "C:\\Temp"), "C:\\Temp");
    // A full path has no known folder to replace, so the second argument is ignored.
    EXPECT_EQ(ExpandKnownFolder("D:\\Apps\\App", "unused"), "D:\\Apps\\App");
    // An empty path means that the folder could not be found. The result is then empty as well,
    // because \App alone would point at the root of the current drive.
    EXPECT_EQ(ExpandKnownFolder("<Documents>\\App", ""), "");
}
