// The single helpers every caller shares: the package-path rule, the aliases the system takes
// for one file, letter case beyond ASCII, UTF-8, and bytes made fit for a message.
#include <gtest/gtest.h>

#include <optional>

#include "builder/PrintableText.h"
#include "paths/PathAliases.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"

namespace {

TEST(PackagePathProblem, NamesWhatKeepsAPathFromBeingWrittenAsNamed) {
    const struct {
        std::string path;
        const char* problem;  // a part of the message; empty: accepted
    } cases[] = {
        {"readme.txt", ""},
        {"docs\\img\\logo.png", ""},
        {".hidden", ""},
        {"a..b", ""},
        {"with space.txt", ""},
        {"\xE9t\xE9.txt", ""},            // Windows-1252
        {"\xC3\xA9t\xC3\xA9.txt", ""},    // UTF-8
        {"", "is empty"},
        {"..\\evil.txt", "stay below the package root"},
        {"docs\\..\\..\\evil.txt", "stay below the package root"},
        {"a\\\\b.txt", "stay below the package root"},
        {"C:\\evil.txt", "colon"},
        {"a.txt:stream", "colon"},
        {"docs\\nul.txt", "device"},
        {"COM1", "device"},
        {"<root>\\a.txt", "placeholder"},
        {"a<ROOT>b", "placeholder"},
        {"a*.txt", "* ? \" | < >"},
        {"what?.txt", "* ? \" | < >"},
        {"say\"hi\".txt", "* ? \" | < >"},
        {"a|b", "* ? \" | < >"},
        {"a<b", "* ? \" | < >"},
        {"a>b", "* ? \" | < >"},
        {"a/b.txt", "separator"},
        {"tab\there.txt", "control byte"},
        {"bell\x07", "control byte"},
        {"ctrlz\x1A.txt", "control byte"},
        {"line\nbreak", "control byte"},
        {"x.txt.", "ending with a dot or a space"},
        {"x.txt ", "ending with a dot or a space"},
        {"docs.\\x.txt", "ending with a dot or a space"},
    };
    for (const auto& c : cases) {
        const std::string problem = PackagePathProblem(c.path);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.path;
            EXPECT_TRUE(IsSafeRelativePath(c.path)) << c.path;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
        }
    }
}

TEST(LetterCase, Windows1252LettersFoldBeyondAscii) {
    EXPECT_EQ(UpperCaseWindows1252("abc\xE9\xE0\xFE\x9A\x9C\x9E\xFF"), "ABC\xC9\xC0\xDE\x8A\x8C\x8E\x9F");
    // Not letters, or without a capital in the code page: the division sign, sharp s, digits.
    EXPECT_EQ(UpperCaseWindows1252("\xF7\xDF" "1_"), "\xF7\xDF" "1_");
}

TEST(LetterCase, Utf8LettersFoldAndInvalidBytesGiveNothing) {
    const struct {
        std::string name;
        std::optional<std::string> upper;
    } cases[] = {
        {"abc", "ABC"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},          // été
        {"\xC3\xBF", "\xC5\xB8"},                            // ÿ to Ÿ
        {"\xC4\x81\xC4\xBA\xC5\xBE", "\xC4\x80\xC4\xB9\xC5\xBD"},  // ā ĺ ž
        {"\xCE\xB1\xCF\x82", "\xCE\x91\xCE\xA3"},            // α and final sigma
        {"\xD0\xB4\xD1\x91", "\xD0\x94\xD0\x81"},            // д ё
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},                    // the euro sign stays
        {"\xE9t\xE9", std::nullopt},                         // Windows-1252 bytes
        {"\xC0\xAF", std::nullopt},                          // an overlong "/"
        {"\xED\xA0\x80", std::nullopt},                      // a surrogate
        {"\xC3", std::nullopt},                              // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(UpperCaseUtf8(c.name), c.upper) << c.name;
}

TEST(PathAliases, FindsEveryPairTheSystemTakesForOneFile) {
    const struct {
        const char* what;
        std::vector<std::string> paths;
        std::optional<TAliasKind> kind;  // of the last path, against the first
    } cases[] = {
        {"distinct", {"a.txt", "b.txt", "a.txt2", "docs\\a.txt"}, std::nullopt},
        {"same path", {"a.txt", "a.txt"}, TAliasKind::SameFile},
        {"ASCII case", {"Docs\\A.TXT", "docs\\a.txt"}, TAliasKind::SameFile},
        {"trailing dot", {"x.txt", "x.txt."}, TAliasKind::SameFile},
        {"trailing spaces and dots in a folder", {"docs\\x", "docs. .\\x"}, TAliasKind::SameFile},
        {"Windows-1252 case", {"\xE9t\xE9.txt", "\xC9T\xC9.TXT"}, TAliasKind::SameFile},
        {"UTF-8 case", {"\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.TXT"}, TAliasKind::SameFile},
        {"Cyrillic case", {"\xD0\xB4.txt", "\xD0\x94.txt"}, TAliasKind::SameFile},
        {"a folder that is a file", {"a", "a\\b.txt"}, TAliasKind::FolderIsFile},
        {"a deeper folder that is a file", {"A\\b", "a\\B\\c\\d.txt"}, TAliasKind::FolderIsFile},
        {"a file that is a folder", {"a\\b.txt", "a"}, TAliasKind::FileIsFolder},
        {"folders shared by files", {"docs\\a.txt", "Docs\\b.txt"}, std::nullopt},
        {"different letters", {"\xE9.txt", "e.txt", "\xC3\xA9.txt"}, std::nullopt},
    };
    for (const auto& c : cases) {
        TPathAliases aliases;
        std::optional<TAlias> last;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            last = aliases.Add(c.paths[i]);
            if (i + 1 < c.paths.size()) {
                ASSERT_FALSE(last) << c.what << ": " << c.paths[i];
            }
        }
        ASSERT_EQ(last.has_value(), c.kind.has_value()) << c.what;
        if (last) {
            EXPECT_EQ(last->kind, *c.kind) << c.what;
            EXPECT_EQ(last->earlier, 0u) << c.what;
        }
    }
}

TEST(Utf8, DecodesAndEncodesEveryLength) {
    for (uint32_t c : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) {
        std::string bytes;
        EncodeUtf8(c, bytes);
        size_t i = 0;
        EXPECT_EQ(DecodeUtf8(bytes, i), c);
        EXPECT_EQ(i, bytes.size());
    }
    size_t i = 1;
    EXPECT_EQ(DecodeUtf8("a", i), std::nullopt) << "past the end";
}

TEST(PrintableText, EscapesControlAndInvalidBytesAndKeepsTheRest) {
    EXPECT_EQ(PrintableText("plain <root>\\a.txt"), "plain <root>\\a.txt");
    EXPECT_EQ(PrintableText("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(PrintableText("\x1B[2J\r\n\x1A\x7F"), "\\x1B[2J\\x0D\\x0A\\x1A\\x7F");
    EXPECT_EQ(PrintableText("\xE9t\xE9"), "\\xE9t\\xE9");
    EXPECT_EQ(PrintableText("\xC2\x9B" "x"), "\\xC2\\x9Bx");  // a C1 control in UTF-8
    EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\x00b");
}

}  // namespace
