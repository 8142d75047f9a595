/*
 * Checks the way from a shortcut list to the links it asks for, with a recorder in place of the
 * object that writes links. ParseShortcutList turns text into records, CreateShortcut sets the
 * properties of a TCustomShellLink from one record and calls CreateLink for each link wanted, and
 * CreateShortcuts does both for a list file. RecordingLink keeps a copy of the properties at each
 * CreateLink, so the links and their order are compared as plain vectors. One link object serves
 * all records of a case, so a setting left over from the record before shows up as a difference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extraction/Shortcuts.h"
#include "platform/Exceptions.h"
#include "platform/shell/ShellLink.h"

// GoogleTest finds this function through the namespace of its argument, so it stands outside the
// unnamed namespace below. It shapes failure messages and has no part in comparisons.
void PrintTo(const TShortcutRecord& r, std::ostream* out) {
    *out << "{'" << r.Target << "', '" << r.Location << "', '" << r.Group << "', '" << r.LinkName << "'}";
}

namespace {

// What CreateLink was asked to write, property by property.
struct WrittenLink {
    TShellFolder folder;
    std::string subfolder, name, target, workingDirectory, params;
    TRunAs runAs;
    bool createPath;
    // The defaulted comparison covers every member, so a field added to the struct is compared
    // without further work.
    bool operator==(const WrittenLink&) const = default;
};

// The parameters, the run mode and createPath are compared but not printed: two links that look
// alike in a failure message differ in one of these.
std::ostream& operator<<(std::ostream& out, const WrittenLink& l) {
    return out << "{folder " << l.folder << ", sub '" << l.subfolder << "', name '" << l.name << "', target '"
               << l.target << "', dir '" << l.workingDirectory << "'}";
}

class RecordingLink : public TCustomShellLink {
public:
    void CreateLink() override {
        // The values are copied at the moment of the call, because the caller sets the same object
        // anew for the next link. The braces fill WrittenLink by position and must follow the
        // order of its members.
        written.push_back({CreateIn.ShellFolder, CreateIn.Subfolder, LinkName, LinkTarget, WorkingDirectory,
                           ParamString, RunAs, CreateIn.CreatePath});
    }
    std::vector<WrittenLink> written;
};

// The subfolder of a desktop link is empty whatever group its record names.
WrittenLink Desktop(const std::string& name, const std::string& target, const std::string& dir) {
    return {sfDesktop, "", name, target, dir, "", raNormal, true};
}
// The subfolder is the group behind a backslash: "Acme" is expected as "\Acme", an empty group as
// "\".
WrittenLink Programs(const std::string& sub, const std::string& name, const std::string& target,
                     const std::string& dir) {
    return {sfProgramsMenu, sub, name, target, dir, "", raNormal, true};
}

struct ShortcutCase {
    const char* title;
    std::vector<TShortcutRecord> records;
    std::vector<WrittenLink> expected;
};

TEST(CreateShortcut, LinksEachRecordAsksFor) {
    const std::string tool = "C:\\Out\\bin\\tool.exe";
    // The location is searched for "desktop" and "start menu programs" in any case, and each
    // phrase found gives one link; "StartMenuPrograms" without its spaces gives none. The working
    // directory is the target up to and including its last backslash: "C:\Out\bin\tool.exe" gives
    // "C:\Out\bin\", and "x.exe", which has no backslash, gives an empty one.
    const ShortcutCase cases[] = {
        {"desktop in any case and wording",
         {{"<root>\\bin\\tool.exe", "desktop", "", "A"},
          {"<root>\\bin\\tool.exe", "User Desktop", "", "B"},
          {"<root>\\bin\\tool.exe", "DESKTOP folder", "", "C"}},
         {Desktop("A", tool, "C:\\Out\\bin\\"), Desktop("B", tool, "C:\\Out\\bin\\"),
          Desktop("C", tool, "C:\\Out\\bin\\")}},
        {"neither phrase makes nothing",
         {{"<root>\\a.exe", "Start Menu", "G", "A"},
          {"<root>\\a.exe", "Programs", "G", "B"},
          {"<root>\\a.exe", "", "", "C"},
          {"<root>\\a.exe", "StartMenuPrograms", "", "D"}},
         {}},
        {"both phrases: desktop first, same name target and folder",
         {{"<root>\\a.exe", "Desktop, Start Menu Programs", "Acme", "Tool"}},
         {Desktop("Tool", "C:\\Out\\a.exe", "C:\\Out\\"), Programs("\\Acme", "Tool", "C:\\Out\\a.exe", "C:\\Out\\")}},
        {"phrases found anywhere, in any case",
         {{"<root>\\a.exe", "start menu programs and the desktop", "", "Tool"}},
         {Desktop("Tool", "C:\\Out\\a.exe", "C:\\Out\\"), Programs("\\", "Tool", "C:\\Out\\a.exe", "C:\\Out\\")}},
        {"desktop after a grouped Programs link goes straight onto the desktop",
         {{"<root>\\a.exe", "Start Menu Programs", "Utilities\\Extra", "One"},
          {"<root>\\a.exe", "Desktop", "Utilities\\Extra", "Two"}},
         {Programs("\\Utilities\\Extra", "One", "C:\\Out\\a.exe", "C:\\Out\\"),
          Desktop("Two", "C:\\Out\\a.exe", "C:\\Out\\")}},
        {"targets: without placeholder unchanged, placeholder in any case",
         {{"D:\\Other\\x.exe", "Desktop", "", "Plain"},
          {"<ROOT>\\a.exe", "Desktop", "", "Upper"},
          {"x.exe", "Desktop", "", "Bare"}},
         {Desktop("Plain", "D:\\Other\\x.exe", "D:\\Other\\"), Desktop("Upper", "C:\\Out\\a.exe", "C:\\Out\\"),
          Desktop("Bare", "x.exe", "")}},
        {"empty link name is still a link",
         {{"<root>\\a.exe", "Desktop", "", ""}},
         {Desktop("", "C:\\Out\\a.exe", "C:\\Out\\")}},
    };
    for (const ShortcutCase& c : cases) {
        // Made once per case and not per record: the row with a desktop link after a grouped one
        // depends on the subfolder "\Utilities\Extra" still being set when the second record
        // arrives.
        RecordingLink link;
        for (const TShortcutRecord& r : c.records) {
            CreateShortcut(r.Target, r.Location, r.Group, r.LinkName, "C:\\Out", link);
        }
        EXPECT_EQ(link.written, c.expected) << c.title;
    }
}

TEST(CreateShortcut, GroupOrNameThatLeavesTheShellFolderMakesNoLink) {
    struct Case {
        const char* group;
        const char* linkName;
    };
    const Case hostile[] = {
        {"..", "Tool"},          {"..\\..\\Startup", "Tool"}, {"Acme\\..\\..", "Tool"},
        {"Acme/../..", "Tool"},  {"...", "Tool"},             {".. ", "Tool"},
        {"C:\\Evil", "Tool"},    {"C:Evil", "Tool"},          {"\\Windows", "Tool"},
        {"\\\\srv\\share", "Tool"}, {"/abs", "Tool"},         {"Acme:stream", "Tool"},
        {"", ".."},              {"", "..\\Tool"},            {"", "../Tool"},
        {"", "C:\\Tool"},        {"", "\\Tool"},              {"", "Sub\\Tool"},
        {"", "Tool:stream"},     {"", "Sub/Tool"},
    };
    for (const Case& c : hostile) {
        RecordingLink link;
        // The location asks for both links. That nothing was written shows that group and name are
        // checked before the first CreateLink, so a bad group also stops the desktop link, which
        // would not use it.
        EXPECT_THROW(CreateShortcut("<root>\\a.exe", "Desktop Start Menu Programs", c.group, c.linkName, "C:\\Out", link),
                     EShortcutNotMade)
            << c.group << " | " << c.linkName;
        EXPECT_TRUE(link.written.empty()) << c.group << " | " << c.linkName;
    }
    // Dots that belong to a longer name are ordinary characters, and a group part of a single dot
    // stays in its folder.
    const Case allowed[] = {
        {"Utilities\\Extra", "Tool"}, {"Acme", "Tool v1.2"}, {"a.b", "..Tool"}, {"Acme\\.", "Tool.."},
    };
    for (const Case& c : allowed) {
        RecordingLink link;
        CreateShortcut("<root>\\a.exe", "Desktop Start Menu Programs", c.group, c.linkName, "C:\\Out", link);
        // One link on the desktop and one in the Programs menu.
        EXPECT_EQ(link.written.size(), 2u) << c.group << " | " << c.linkName;
    }
}

struct ListCase {
    const char* title;
    std::string text;
    std::vector<TShortcutRecord> expected;
};


TEST(ShortcutList, Records) {
    // Four lines make a record: target, location, group and link name. The first line of a group
    // of four starts the record, and lines that do not follow stay empty, so one more line end
    // after a complete record yields a second record of four empty texts. In new rows the
    // character after \x1A must not be a hexadecimal digit, or the compiler takes it into the
    // escape.
    const ListCase cases[] = {
        {"LF", "t\nDesktop\ng\nn\n", {{"t", "Desktop", "g", "n"}}},
        {"CR LF, two records",
         "t1\r\nDesktop\r\n\r\nn1\r\nt2\r\nStart Menu Programs\r\ng\r\nn2\r\n",
         {{"t1", "Desktop", "", "n1"}, {"t2", "Start Menu Programs", "g", "n2"}}},
        {"no final line end", "t\nDesktop\ng\nn", {{"t", "Desktop", "g", "n"}}},
        {"short last record gets empty lines", "t1\nl1\ng1\nn1\nt2\nDesktop\n",
         {{"t1", "l1", "g1", "n1"}, {"t2", "Desktop", "", ""}}},
        {"Ctrl+Z ends the text", std::string("t\nDesktop\ng\nn\n\x1Amore\nDesktop\nx\ny\n"),
         {{"t", "Desktop", "g", "n"}}},
        {"Ctrl+Z inside a record", std::string("t\nDesk\x1Atop\ng\nn\n"), {{"t", "Desk", "", ""}}},
        {"a trailing empty line starts a record", "t\nl\ng\nn\n\n", {{"t", "l", "g", "n"}, {"", "", "", ""}}},
        {"empty", "", {}},
        {"only Ctrl+Z", std::string("\x1A"), {}},
        {"lone CR stays in its line", "a\rb\nl\ng\nn\n", {{"a\rb", "l", "g", "n"}}},
    };
    for (const ListCase& c : cases) EXPECT_EQ(ParseShortcutList(c.text), c.expected) << c.title;
}

TEST(ShortcutList, FileIsReadAndMissingFileRaises) {
    const std::filesystem::path path = std::filesystem::path(TS_BINARY_DIR) / "shortcuts_test_list.txt";
    // Binary mode keeps the CR LF pairs as written. The stream is a temporary that closes at the
    // end of this statement, so the file is complete before it is read. Its six lines make one
    // full record and one that lacks group and name.
    std::ofstream(path, std::ios::binary) << "<root>\\a.exe\r\nDesktop\r\n\r\nA\r\n<root>\\b.exe\r\nDesktop\r\n";
    const std::vector<TShortcutRecord> expected = {{"<root>\\a.exe", "Desktop", "", "A"},
                                                   {"<root>\\b.exe", "Desktop", "", ""}};
    EXPECT_EQ(ReadShortcutList(path.string()), expected);

    RecordingLink link;
    CreateShortcuts(path.string(), "C:\\Out", link);
    ASSERT_EQ(link.written.size(), 2u);
    // The record cut short still makes its link, with an empty name.
    EXPECT_EQ(link.written[1].name, "");
    std::filesystem::remove(path);
    // A list that cannot be opened raises an exception, so it is not mistaken for an empty list,
    // which gives no records.
    EXPECT_THROW(ReadShortcutList(path.string()), EFOpenError);
}

// One backslash joins the two parts and one ends the result, whether or not the inputs bring their
// own: "C:\Prog\" with "Acme" and "C:\Prog" with "\Acme\" both give "C:\Prog\Acme\".
TEST(LinkFolder, SubfolderRule) {
    struct Case {
        const char* shellFolder;
        const char* subfolder;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Desk", "", "C:\\Desk\\"},
        {"C:\\Desk", "\\", "C:\\Desk\\"},
        {"C:\\Prog", "\\Acme", "C:\\Prog\\Acme\\"},
        {"C:\\Prog", "\\Acme\\", "C:\\Prog\\Acme\\"},
        {"C:\\Prog", "\\Utilities\\Extra", "C:\\Prog\\Utilities\\Extra\\"},
        {"C:\\Prog\\", "Acme", "C:\\Prog\\Acme\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(LinkFolder(c.shellFolder, c.subfolder), c.expected) << c.subfolder;
}

}  // namespace
