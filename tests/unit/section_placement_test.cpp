#include "extraction/SectionPlacement.h"

#include <gtest/gtest.h>

#include "platform/StringList.h"

namespace {

TStringList ListOf(std::initializer_list<const char*> names) {
    TStringList list;
    for (const char* name : names) list.Add(name);
    return list;
}

TEST(FindProtectedFile, ComparesAsciiUpperCaseAndTakesTheFirstMatch) {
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
    EXPECT_EQ(FindProtectedFile(TStringList(), "<root>\\a.txt"), -1);
}

TEST(IsReservedDeviceName, KnowsTheDevicesInEveryDisguise) {
    for (const char* name : {"CON", "con", "Nul", "aux.txt", "PRN.tar.gz", "COM1", "com9.log", "LPT1", "lpt5.x",
                             "NUL ", "nul.", "CON .txt", "CONIN$", "conout$", "COM\xB9", "LPT\xB2.txt"})
        EXPECT_TRUE(IsReservedDeviceName(name)) << name;
    for (const char* name : {"CONSOLE", "COM0", "COM10", "LPT", "NULL.txt", "xcon", "readme.txt", "con-fig", ""})
        EXPECT_FALSE(IsReservedDeviceName(name)) << name;
}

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

TEST(PlaceOfSection, SendsOnlyRootedSafeNamesToTheDestination) {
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
    for (const Case& c : cases)
        EXPECT_EQ(MemberForSection(c.section, c.members), c.index)
            << c.section << " with " << (c.members.Count() ? c.members[0] : std::string("nothing"));
}

}  // namespace
