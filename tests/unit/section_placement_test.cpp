/*
 * Checks, table by table, how names stored in a package become places on disk: which entry a file
 * name finds, which names the system takes for devices, which relative paths stay below their
 * folder, which shortcut can be made, where a section goes and which member belongs to it. The
 * tests call free functions with literal names and compare plain results, so none depends on
 * another or on their order. The tables build on each other: the climbing paths, drive letters and
 * device names of the early ones come back behind <root> in the section table and as member names
 * in the last.
 */
#include "extraction/SectionPlacement.h"

#include <gtest/gtest.h>

#include "platform/StringList.h"

namespace {

// The tests count positions in the braces as the indexes they expect back, so the list has to keep
// the order in which Add is called.
TStringList ListOf(std::initializer_list<const char*> names) {
    TStringList list;
    for (const char* name : names) list.Add(name);
    return list;
}

TEST(FindProtectedFile, ComparesAsciiUpperCaseAndTakesTheFirstMatch) {
    // Entries 1 and 2 differ in letter case alone, so to the lookup they are one name and index 2
    // is never the answer. The bytes E9 in the last entry are not a to z and have to match as they
    // stand.
    const TStringList entries =
        ListOf({"<root>\\a.txt", "<ROOT>\\Docs\\Readme.TXT", "<root>\\docs\\readme.txt", "<root>\\\xE9t\xE9.txt"});
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"<root>\\a.txt", 0},
        {"<ROOT>\\A.TXT", 0},
        {"<root>\\docs\\readme.txt", 1},  // two equal entries: the first one counts
        {"<root>\\docs\\readme.txt ", -1},
        {"<root>\\\xE9t\xE9.txt", 3},
        {"<root>\\\xC9T\xC9.TXT", -1},  // only a to z change case
        {"<root>\\b.txt", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindProtectedFile(entries, c.name), c.index) << c.name;
    // Nothing found is -1, because 0 is a valid index; an empty list gives the same answer as a
    // name that is missing.
    EXPECT_EQ(FindProtectedFile(TStringList(), "<root>\\a.txt"), -1);
}

TEST(IsReservedDeviceName, KnowsTheDevicesInEveryDisguise) {
    // The part before the first dot decides, without its trailing spaces: "PRN.tar.gz" counts as
    // PRN and "CON .txt" as CON.
    for (const char* name : {"CON", "con", "Nul", "aux.txt", "PRN.tar.gz", "COM1", "com9.log", "LPT1", "lpt5.x",
                             "NUL ", "nul.", "CON .txt", "CONIN$", "conout$",
                             // the superscripts, as the program's UTF-8 holds them in any package
                             "COM\xC2\xB9", "LPT\xC2\xB2.txt", "Com\xC2\xB3 "})
        EXPECT_TRUE(IsReservedDeviceName(name)) << name;
    // Near misses: the number is a single digit from 1 to 9, so COM0 and COM10 are ordinary names.
    // A superscript counts as the whole pair C2 B9, C2 B2 or C2 B3; another second byte, another
    // first byte, or a name that ends after C2 does not match.
    for (const char* name : {"CONSOLE", "COM0", "COM10", "LPT", "NULL.txt", "xcon", "readme.txt", "con-fig", "",
                             "COM\xC2\xB4", "COM\xC3\xB9", "COM\xB9\xB9", "LPT\xC2"})
        EXPECT_FALSE(IsReservedDeviceName(name)) << name;
}

// The parts between separators are judged one by one and a single bad part spoils the path:
// "docs\nul.txt" fails by its second part, "lpt1\file.txt" by its first. An empty part is accepted
// in the middle, but not at the start or the end.
TEST(IsSafeRelativePath, RefusesEveryWayOutOfTheFolder) {
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {
        {"readme.txt", true},
        {"docs\\img\\logo.png", true},
        {"docs\\\\twice.txt", true},  // a doubled separator stays inside
        {"a.b.c", true},
        {"..txt", true},
        {".hidden", true},
        {"", false},
        {"..", false},
        {"..\\evil.txt", false},
        {"docs\\..\\..\\evil.txt", false},
        {"docs/../../evil.txt", false},  // the system's file calls take "/" as a separator
        {"docs\\. .\\evil.txt", false},  // trailing dots and spaces are dropped: "..", really
        {"...\\evil.txt", false},
        {".", false},
        {"\\evil.txt", false},
        {"/evil.txt", false},
        {"\\\\server\\share\\evil.txt", false},
        {"C:\\evil.txt", false},
        {"C:evil.txt", false},
        {"readme.txt:stream", false},
        {"docs\\", false},
        {"CON", false},
        {"docs\\nul.txt", false},
        {"lpt1\\file.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
}

// The builder refuses, and the runtime does not make, a link whose group or name would not give
// the link it names: the builder's message says why.
TEST(ShortcutPlaceProblem, NamesWhatKeepsALinkFromBeingMade) {
    // A group may hold separators between its parts, as "Acme\Tools" does, but may not begin with
    // one; a link name may hold none at all.
    struct Case {
        const char* group;
        const char* name;
        const char* problem;  // a part of the message; "" for a link that is made
    } cases[] = {
        {"", "Tool", ""},
        {"Acme\\Tools", "Tool v1.2", ""},
        {"a.b", "..Tool", ""},
        {"\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0", "\xE8\xB3\x87\xE6\x96\x99 \xF0\x9F\x98\x80", ""},
        {"", "a:b", "colon"},
        {"", "sub\\inner", "separator"},
        {"", "sub/inner", "separator"},
        {"", "star*name", "* ? \" | < >"},
        {"", "what?", "* ? \" | < >"},
        {"", "CON", "device"},
        {"", "lpt\xC2\xB9", "device"},
        {"", "a\x01", "control byte"},
        {"..\\..\\x", "Tool", "leads out"},
        {"Acme/../..", "Tool", "leads out"},
        {".. ", "Tool", "leads out"},
        {"\\Windows", "Tool", "separator"},
        {"C:\\Evil", "Tool", "colon"},
        {"a|b", "Tool", "* ? \" | < >"},
    };
    for (const Case& c : cases) {
        const std::string problem = ShortcutPlaceProblem(c.group, c.name);
        // Searching for an empty text succeeds in any message, so the rows that expect no problem
        // are compared for equality. With find alone a refused good link would pass unnoticed.
        if (std::string(c.problem).empty()) EXPECT_EQ(problem, "") << c.group << " | " << c.name;
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.group << " | " << c.name << ": " << problem;
    }
}

TEST(PlaceOfSection, SendsOnlyRootedSafeNamesToTheDestination) {
    // Two forms are accepted: <root> in any case, a backslash and a relative path, or exactly
    // SHORTCUT.PAK. What follows "<root>\" may not begin with another separator, so
    // "<root>\\evil.txt" with two backslashes is refused, although a doubled separator further
    // inside a relative path is accepted above.
    struct Case {
        const char* name;
        TSectionPlace place;
    } cases[] = {
        {"<root>\\readme.txt", TSectionPlace::Destination},
        {"<ROOT>\\Docs\\readme.txt", TSectionPlace::Destination},
        {"SHORTCUT.PAK", TSectionPlace::ProgramFolder},
        {"shortcut.pak", TSectionPlace::Refused},  // the end of the run reads only the exact name
        {"<root>", TSectionPlace::Refused},         // would be the destination's own name in its parent
        {"<root>\\", TSectionPlace::Refused},
        {"<root>\\..\\evil.txt", TSectionPlace::Refused},
        {"<root>\\\\evil.txt", TSectionPlace::Refused},
        {"<root>\\a\\<root>\\b.txt", TSectionPlace::Refused},
        {"<root>\\C:\\evil.txt", TSectionPlace::Refused},
        {"<root>\\CON", TSectionPlace::Refused},
        {"<root>evil.txt", TSectionPlace::Refused},
        {"x<root>\\evil.txt", TSectionPlace::Refused},
        {"C:\\Windows\\evil.dll", TSectionPlace::Refused},
        {"evil.dll", TSectionPlace::Refused},  // would land in the program's folder
        {"", TSectionPlace::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceOfSection(c.name), c.place) << c.name;
}

TEST(MemberForSection, TakesOnlyTheMemberNamedLikeTheSection) {
    // The member has to equal the last part of the section's name, letter case aside. A path in
    // the member is not cut off to make it fit: "..\..\readme.txt" gives -1, not the index of a
    // "readme.txt". A section whose own name leads out gets no member even when the last parts
    // agree. For SHORTCUT.PAK the member is named differently from the section, and one with a
    // separator, a drive or a device name is refused.
    struct Case {
        const char* section;
        TStringList members;
        int index;
    } cases[] = {
        {"<root>\\docs\\readme.txt", ListOf({"readme.txt"}), 0},
        {"<root>\\docs\\readme.txt", ListOf({"README.TXT"}), 0},
        {"<root>\\docs\\readme.txt", ListOf({"other.txt", "readme.txt"}), 1},
        {"<root>\\docs\\readme.txt", ListOf({"other.txt"}), -1},
        {"<root>\\docs\\readme.txt", ListOf({"..\\..\\readme.txt"}), -1},
        {"<root>\\docs\\readme.txt", ListOf({"\\readme.txt"}), -1},
        {"<root>\\docs\\readme.txt", ListOf({}), -1},
        {"<root>\\..\\readme.txt", ListOf({"readme.txt"}), -1},
        {"SHORTCUT.PAK", ListOf({"shortcut.lst"}), 0},
        {"SHORTCUT.PAK", ListOf({"..\\shortcut.lst"}), -1},
        {"SHORTCUT.PAK", ListOf({"sub\\shortcut.lst"}), -1},
        {"SHORTCUT.PAK", ListOf({"C:shortcut.lst"}), -1},
        {"SHORTCUT.PAK", ListOf({"nul"}), -1},
        {"SHORTCUT.PAK", ListOf({}), -1},
    };
    // The message shows the first member, and some rows have an empty list with nothing at index
    // 0, so the count is asked first.
    for (const Case& c : cases)
        EXPECT_EQ(MemberForSection(c.section, c.members), c.index)
            << c.section << " with " << (c.members.Count() ? c.members[0] : std::string("nothing"));
}

}  // namespace
