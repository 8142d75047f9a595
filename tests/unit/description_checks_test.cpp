// Descriptions the runtime would take but not as meant are refused with file, line and fix.
#include <gtest/gtest.h>

#include "builder/PackageBuilder.h"
#include "tests/unit/MinimalProgram.h"
#include "tests/unit/TestFolder.h"

namespace {

// Pairs a description with its expected refusal. The text is a std::string because some cases are
// built with long runs such as std::string(4097, 'n'). EXPECT_EQ still compares by content, since
// one side of it is a std::string.
struct Refusal {
    std::string text;
    const char* message;  // the whole message
};

// Takes a description through parsing and then building, so a refusal from either step comes back
// as text and one table can hold both kinds. A description that passes both steps gives
// "accepted", which no refusal in the table equals. Exceptions of other types are not caught and
// fail the test. Both callers leave base at ".", so the sources have to lie in the current folder.
std::string Refused(const std::string& text, const std::string& base = ".") {
    try {
        PackageDescription d = ParseDescription(text, "p.pkg");
        BuildPackage(d, base, MinimalRuntime());
    } catch (const EDescriptionError& e) {
        return e.Message();
    } catch (const EBuildError& e) {
        // The prefix keeps the two exception types apart. The expected messages all begin with
        // "p.pkg:", so a refusal thrown as EBuildError fails its case even when the wording is
        // right.
        return std::string("EBuildError ") + e.Message();
    }
    return "accepted";
}

}  // namespace

TEST(DescriptionChecks, RefusalsNameFileLineAndFix) {
    TestFolder folder;
    // The shortcut and open-after cases package this file, so that their [file] section is in
    // order and the fault under test is the one reported.
    WriteFile("a.txt", "a");
    // Has the right extension but the wrong content, so it gets past the check of the name and is
    // refused for its first bytes. The other icon case, logo.png, is refused for its extension,
    // and no such file is written here.
    WriteFile("picture.ico", "GIF89a not an icon at all");
    std::filesystem::create_directories("docs");
    WriteFile("docs/guide.txt", "g");
    // Numbers sit close to their limits where that matters: width 499 is one below the least
    // allowed, and a product-name of 4097 characters is one above the longest. A word where a
    // number belongs gets another message than a number out of range, hence both "wide" and 499.
    // Keys are compared without regard to case, so PATH repeats path. The messages are compared
    // whole, so any change of wording in the parser or builder has to be made here too.
    const Refusal cases[] = {
        {"", "p.pkg:1: the description is empty; start with [package] and its settings, then a [file] or [folder] "
             "section for each file (trovesmith build --help lists the keys)"},
        {"# only a comment\n\n", "p.pkg:1: the description is empty; start with [package] and its settings, then a "
                                 "[file] or [folder] section for each file (trovesmith build --help lists the keys)"},
        {"[package]\ndisplay-mode = 7\n",
         "p.pkg:2: display-mode 7 is not a display mode; use 0 (HTML document), 1 (plain text), 2 (start page from "
         "start-url) or 3 (rich text)"},
        {"[package]\ndisplay-mode = -1\n",
         "p.pkg:2: display-mode -1 is not a display mode; use 0 (HTML document), 1 (plain text), 2 (start page from "
         "start-url) or 3 (rich text)"},
        {"[package]\nwidth = 499\n",
         "p.pkg:2: width 499 is outside 500 to 16384 pixels; the window is never smaller than 500 by 300"},
        {"[package]\nwidth = wide\n", "p.pkg:2: 'wide' is not a whole number from 500 to 16384"},
        {"[package]\ndisplay-mode = rich\n", "p.pkg:2: 'rich' is not a whole number from 0 to 3"},
        {"[package]\n\nheight = 20000\n",
         "p.pkg:3: height 20000 is outside 300 to 16384 pixels; the window is never smaller than 500 by 300"},
        {"[package]\ntitle = One\ntitle = Two\n",
         "p.pkg:3: 'title' is given twice in this [package] section (also at line 2); keep one of them"},
        {"[file]\npath = a.txt\nsource = a.txt\nPATH = b.txt\n",
         "p.pkg:4: 'path' is given twice in this [file] section (also at line 2); keep one of them"},
        {"[package]\nicon = logo.png\n",
         "p.pkg:2: icon 'logo.png' is not an .ico file; save the picture as a Windows icon (.ico)"},
        {"[package]\nicon = picture.ico\n",
         "p.pkg:2: icon 'picture.ico': not an icon file (.ico): it does not start with an icon directory; save the "
         "picture as a Windows icon (.ico)"},
        {"[package]\nproduct-version = 1.2.x\n",
         "p.pkg:2: product-version '1.2.x' is not a version number; write one to four numbers from 0 to 65535 joined "
         "by dots, like 1.2.0"},
        {"[package]\nproduct-version = 1.2.3.4.5\n",
         "p.pkg:2: product-version '1.2.3.4.5' is not a version number; write one to four numbers from 0 to 65535 "
         "joined by dots, like 1.2.0"},
        {"[package]\nproduct-version = 70000\n",
         "p.pkg:2: product-version '70000' is not a version number; write one to four numbers from 0 to 65535 joined "
         "by dots, like 1.2.0"},
        {"[package]\nproduct-name = " + std::string(4097, 'n') + "\n",
         "p.pkg:2: product-name is 4097 characters long; the version information holds at most 4096 a text: shorten it"},
        {"[package]\ncopyright = " + std::string(33000, 'c') + "\n",
         "p.pkg:2: copyright is 33000 characters long; the version information holds at most 4096 a text: shorten it"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nlocation = Desktop\nname = a:b\n",
         "p.pkg:4: [shortcut] 'a:b' makes no link: the link name holds a colon (a drive or a stream)"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nlocation = Desktop\n"
         "name = sub\\inner\n",
         "p.pkg:4: [shortcut] 'sub\\inner' makes no link: the link name holds a separator: a group is given apart"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nlocation = Desktop\n"
         "name = star*name\n",
         "p.pkg:4: [shortcut] 'star*name' makes no link: the link name holds one of * ? \" | < >, which the system does "
         "not allow in names"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nlocation = Start Menu Programs\n"
         "group = ..\\..\\x\nname = Tool\n",
         "p.pkg:4: [shortcut] 'Tool' makes no link: the group leads out of the Start menu's Programs folder"},
        {"[package]\nprivileges = root\n",
         "p.pkg:2: privileges 'root' is neither user nor admin; write user (the default, runs as the person who starts "
         "it) or admin (asks for administrator rights)"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nlocation = Desktp\nname = A\n",
         "p.pkg:6: location 'Desktp' is not a place for a shortcut; write Desktop, Start Menu Programs, or both joined "
         "by a comma"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nlocation = Desktop, Start Menu\n"
         "name = A\n",
         "p.pkg:6: location 'Start Menu' is not a place for a shortcut; write Desktop, Start Menu Programs, or both "
         "joined by a comma"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\a.txt\nname = A\n",
         "p.pkg:6: [shortcut] needs a location: Desktop, Start Menu Programs, or both (the section from line 4)"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\ntarget = <root>\\b.txt\nlocation = Desktop\nname = B\n",
         "p.pkg:5: shortcut target '<root>\\b.txt' is not a file of the package; add it with [file] or [folder], or "
         "correct the path"},
        {"[file]\npath = a.txt\nsource = a.txt\n[shortcut]\nname = A\ntarget = a.txt\nlocation = Desktop\n",
         "p.pkg:6: shortcut target 'a.txt' is neither in the package nor a full path; write <root>\\a.txt for a file "
         "of the package"},
        {"[package]\nopen-after = <root>\\readme.txt\n[file]\npath = a.txt\nsource = a.txt\n",
         "p.pkg:2: open-after '<root>\\readme.txt' is not a file of the package; add it with [file] or [folder], or "
         "correct the path"},
        {"[package]\ndisplay-mode = 2\n", "p.pkg:2: display-mode 2 shows the page at start-url, which is not given; add "
                                          "start-url"},
        {"[package]\nrun-after = yes\n", "p.pkg:2: run-after = yes needs run-after-command; add it or remove run-after"},
        {"[package]\nrun-after = yes\nrun-after-command = <root>\\setup.exe\n",
         "p.pkg:3: run-after-command '<root>\\setup.exe' does not begin with a file of the package; add the program "
         "with [file] or [folder], or correct the path (quote it when it holds a blank: \"<root>\\My Setup.exe\" /q)"},
        {"[package]\nrun-after = yes\nrun-after-command = start <root>\\setup.exe\n",
         "p.pkg:3: run-after-command is passed to the shell unchanged, so '<root>' would stay in it; begin it with "
         "<root>\\ and a file of the package to run that file, or name a file of the package with open-after"},
    };
    // EXPECT rather than ASSERT, so one run lists every case that differs, each with its
    // description.
    for (const Refusal& c : cases) EXPECT_EQ(Refused(c.text), c.message) << c.text;
}

// The counterpart of the refusals: near misses that must pass, so that a check made stricter by
// mistake is noticed. No message is compared here, only that neither parsing nor building throws.
TEST(DescriptionChecks, TargetsFoundInFilesAndFoldersWhateverTheirCase) {
    TestFolder folder;
    WriteFile("a.txt", "a");
    // The file lies two levels down, so that packaging docs as manual yields
    // <root>\manual\sub\guide.txt. The folder manual\sub appears in no section by name, yet it has
    // to be accepted as a target.
    std::filesystem::create_directories("docs/sub");
    WriteFile("docs/sub/guide.txt", "g");
    // Package targets match in any case, and <root> alone or a folder inside it will do. A web
    // address or a full path such as C:\Windows\notepad.exe need not be in the package. Locations
    // may be written in any case and without a blank after the comma. The last two texts hold
    // values at the edge: the smallest window, 500 by 300, the highest version part, 65535, and an
    // icon key with nothing after it.
    const char* accepted[] = {
        "[package]\nopen-after = <ROOT>\\A.TXT\n[file]\npath = a.txt\nsource = a.txt\n",
        "[package]\nopen-after = <root>\n[file]\npath = a.txt\nsource = a.txt\n",
        "[package]\nopen-after = <root>\\manual\\sub\n[folder]\npath = manual\nsource = docs\n",
        "[folder]\npath = manual\nsource = docs\n[shortcut]\ntarget = <root>\\manual\\sub\\guide.txt\n"
        "location = start menu programs,DESKTOP\nname = Guide\n",
        "[package]\nopen-after = https://example.test/\n[shortcut]\ntarget = C:\\Windows\\notepad.exe\n"
        "location = Desktop\nname = Notepad\n",
        "[package]\ndisplay-mode = 2\nstart-url = https://example.test/\nwidth = 500\nheight = 300\n",
        "[package]\nproduct-version = 65535.0.1\nprivileges = Admin\nicon = \n",
    };
    for (const char* text : accepted) EXPECT_EQ(Refused(text), "accepted") << text;
}

// Parts left out become zero, so "1" gives 1.0.0.0. Each part ends at 65535, the most a uint16_t
// holds, and 65536 is refused rather than wrapped to 0. An empty part is refused at the start, in
// the middle and at the end. "0000000001" is refused although its value is 1, so the way a part is
// written counts as well as its value.
TEST(DescriptionChecks, VersionNumbers) {
    const struct {
        const char* text;
        bool valid;
        std::array<uint16_t, 4> parts;
    } cases[] = {
        {"1", true, {1, 0, 0, 0}},         {"1.2.3.4", true, {1, 2, 3, 4}}, {"65535.65535", true, {65535, 65535, 0, 0}},
        {"", false, {}},                   {"1.", false, {}},               {".1", false, {}},
        {"1..2", false, {}},               {"65536", false, {}},            {"1.2.3.4.5", false, {}},
        {"v1", false, {}},                 {"1 .2", false, {}},             {"0000000001", false, {}},
    };
    for (const auto& c : cases) {
        auto parsed = ParseVersionNumber(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        // The parts are read only when there is a result. Rows marked invalid carry just zeros as
        // a filler, so after a wrong acceptance, already reported above, comparing them would add
        // a second, misleading failure.
        if (parsed && c.valid) {
            EXPECT_EQ(*parsed, c.parts) << c.text;
        }
    }
}
