// The mark of a UTF-8 package, and the letter-case rule of file names in each encoding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "package/ControlSections.h"
#include "package/TextEncodingMark.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

using package::TTextEncodingMark;

TEST(TextEncodingMark, IsReadFromTheSectionOfItsExactNameAndData) {
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, std::string>> sections;  // name, data; file order
        TTextEncodingMark expected;
    } cases[] = {
        {"no sections", {}, TTextEncodingMark::None},
        {"a plain package", {{"INFO.PAK", "x"}, {"<root>\\a.txt", "y"}}, TTextEncodingMark::None},
        {"marked", {{"UTF8.PAK", "UTF-8"}, {"<root>\\a.txt", "y"}}, TTextEncodingMark::Utf8},
        {"marked after the files", {{"<root>\\a.txt", "y"}, {"UTF8.PAK", "UTF-8"}}, TTextEncodingMark::Utf8},
        {"the name in other capitals is no mark", {{"utf8.pak", "UTF-8"}}, TTextEncodingMark::None},
        {"a file of that name below the root is no mark", {{"<root>\\UTF8.PAK", "UTF-8"}}, TTextEncodingMark::None},
        {"empty data", {{"UTF8.PAK", ""}}, TTextEncodingMark::Damaged},
        {"the data in other capitals", {{"UTF8.PAK", "utf-8"}}, TTextEncodingMark::Damaged},
        {"the data with a line end", {{"UTF8.PAK", "UTF-8\r\n"}}, TTextEncodingMark::Damaged},
        {"another encoding", {{"UTF8.PAK", "UTF-16"}}, TTextEncodingMark::Damaged},
        {"two marks: the first counts", {{"UTF8.PAK", "UTF-8"}, {"UTF8.PAK", "x"}}, TTextEncodingMark::Utf8},
        {"two marks, the first damaged", {{"UTF8.PAK", "x"}, {"UTF8.PAK", "UTF-8"}}, TTextEncodingMark::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> names;
        std::map<std::string, std::string> first;
        for (const auto& [name, data] : c.sections) {
            names.push_back(name);
            first.emplace(name, data);
        }
        // As the image answers: the first section of the name, empty data when there is none.
        const auto mark = first.find(package::kTextEncodingSection);
        const std::string_view data = mark == first.end() ? std::string_view() : std::string_view(mark->second);
        EXPECT_EQ(package::ReadTextEncodingMark(names, data), c.expected);
    }
}

// The program's names are UTF-8 whatever the package's encoding: a plain package's names are
// made UTF-8 as they are read, so the rule is one.
TEST(SameFileName, FoldsLetterCaseAsTheFileSystemDoesInEitherEncoding) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Readme.TXT", "README.txt", true},
        {"\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.TXT", true},   // été, ÉTÉ
        {"\xD0\xB6\xD1\x91\xD0\xBB\xD1\x82", "\xD0\x96\xD0\x81\xD0\x9B\xD0\xA2", true},  // жёлт, ЖЁЛТ
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", true},  // σοφία
        {"stra\xC3\x9F" "e", "STRASSE", false},                   // ß has no one-letter upper case
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文, no case
        {"\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80.TXT", true},    // an emoji outside the BMP
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},
        {"a.txt", "a.txt ", false},
        {"\xE9.txt", "\xC9.txt", false},  // bytes that are not UTF-8 are no letters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        for (const text::Encoding encoding : {text::Encoding::Utf8, text::Encoding::Ansi}) {
            text::SetEncoding(encoding);
            EXPECT_EQ(os::SameFileName(c.a, c.b), c.same);
            EXPECT_EQ(os::SameFileName(c.b, c.a), c.same);
        }
    }
    text::SetEncoding(text::Encoding::Ansi);
}

// A plain package's bytes become the program's UTF-8 as they are read; the portable build reads
// the ANSI code page as Windows-1252.
TEST(TextEncoding, Windows1252BecomesUtf8) {
    EXPECT_EQ(text::Windows1252ToUtf8("plain"), "plain");
    EXPECT_EQ(text::Windows1252ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(text::Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");  // the euro sign
    EXPECT_EQ(text::Windows1252ToUtf8("\x81\x9F\xFF"), "\xC2\x81\xC5\xB8\xC3\xBF");
    EXPECT_EQ(text::AnsiToUtf8("caf\xE9"), std::optional<std::string>("caf\xC3\xA9"));
}
