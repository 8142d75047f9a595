// The single helpers every caller shares: the package-path rule, the aliases the system takes
// for one file, letter case beyond ASCII, UTF-8, and bytes made fit for a message.
#include <gtest/gtest.h>

#include <optional>

#include "builder/PrintableText.h"
#include "paths/PathAliases.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"
#include "paths/WindowsUpperCase.h"

namespace {

TEST(PackagePathProblem, NamesWhatKeepsAPathFromBeingWrittenAsNamed) {
    // Dots are judged by position: ".hidden" and "a..b" pass, while ".." as a whole part, or a dot
    // or space at the end of any part, does not. The folder "docs." is refused just as a file name
    // would be. A device name counts with an extension too, as in nul.txt.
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
        // Judged as a plain package, so both spellings of the accented name are accepted, the
        // single bytes of Windows-1252 and the pairs of UTF-8.
        const std::string problem = PackagePathProblem(c.path, text::Encoding::Ansi);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.path;
            // An accepted path must also pass the yes-or-no check, so the two rules cannot drift
            // apart in that direction. For a refused path nothing is said about it.
            EXPECT_TRUE(IsSafeRelativePath(c.path)) << c.path;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
        }
    }
}

TEST(PackagePathProblem, InAUtf8PackageNamesAreUtf8AndDevicesKeepTheirDisguises) {
    // Each path is judged twice, and the readings differ. Superscript one is the single byte B9 in
    // Windows-1252 and C2 B9 in UTF-8. "COM" with C2 B9 is the device only as UTF-8, since in
    // Windows-1252 a further letter stands between COM and the digit; "COM" with B9 alone is the
    // device only as Windows-1252 and is broken UTF-8.
    const struct {
        std::string path;
        const char* utf8;  // the problem in a UTF-8 package; empty: accepted
        const char* ansi;  // the same path in a plain package
    } cases[] = {
        {"caf\xC3\xA9\\\xCE\xB1\xCE\xB2\xCE\xB3.txt", "", ""},             // Latin-1 and Greek
        {"\xD0\x94\xD0\xBE\xD0\xBA\\\xE6\x97\xA5\xE6\x9C\xAC.txt", "", ""},  // Cyrillic and CJK
        {"\xF0\x9F\x98\x80.txt", "", ""},                                       // an emoji, four bytes
        {"caf\xE9.txt", "is not UTF-8: \\xE9 begins a 3-byte sequence that is cut short", ""},
        {"a\xC0\xAF.txt", "is not UTF-8: \\xC0\\xAF is an overlong form of U+002F", ""},
        {"COM\xC2\xB9", "names the device", ""},  // ¹ as UTF-8: COM1 for the system
        {"docs\\LPT\xC2\xB3.log", "names the device", ""},
        {"COM\xB9", "is not UTF-8", "names the device"},  // ¹ as Windows-1252
        {"caf\xC3\xA9.", "ending with a dot or a space", "ending with a dot or a space"},
        {"\xE6\x97\xA5\xE6\x9C\xAC \\a.txt", "ending with a dot or a space", "ending with a dot or a space"},
    };
    for (const auto& c : cases) {
        for (const auto& [encoding, expected] : {std::pair{text::Encoding::Utf8, c.utf8}, std::pair{text::Encoding::Ansi, c.ansi}}) {
            const std::string problem = PackagePathProblem(c.path, encoding);
            // Put in front of the failure message, because both readings of a path run through the
            // same expectation.
            const char* name = encoding == text::Encoding::Utf8 ? "UTF-8: " : "ANSI: ";
            if (*expected == '\0') EXPECT_EQ(problem, "") << name << c.path;
            else EXPECT_NE(problem.find(expected), std::string::npos) << name << c.path << ": " << problem;
        }
    }
}

TEST(Utf8, NamesEachKindOfFaultWithItsBytes) {
    // The offset points at the first byte of the faulty sequence, not at the byte where decoding
    // gave up: for E2 82 it is 0. The description shows only the bytes that belong to the
    // sequence, so the "!" after F0 9F 98 is left out. An overlong form is named by its value: F0
    // 82 82 AC gives 0x2000 + 0x80 + 0x2C = U+20AC, which needs just three bytes.
    const struct {
        std::string text;
        size_t offset;
        TUtf8FaultKind kind;
        const char* description;
    } cases[] = {
        {"ab\x80", 2, TUtf8FaultKind::StrayContinuation, "\\x80 is a continuation byte without a lead byte"},
        {"\xC3\xA9\xA9", 2, TUtf8FaultKind::StrayContinuation, "\\xA9 is a continuation byte without a lead byte"},
        {"x\xFF", 1, TUtf8FaultKind::NeverUsed, "\\xFF is a byte that UTF-8 never uses"},
        {"caf\xE9 au lait", 3, TUtf8FaultKind::CutShort, "\\xE9 begins a 3-byte sequence that is cut short"},
        {"\xE2\x82", 0, TUtf8FaultKind::CutShort, "\\xE2\\x82 begins a 3-byte sequence that is cut short"},
        {"\xF0\x9F\x98!", 0, TUtf8FaultKind::CutShort, "\\xF0\\x9F\\x98 begins a 4-byte sequence that is cut short"},
        {"\xC0\xAF", 0, TUtf8FaultKind::Overlong, "\\xC0\\xAF is an overlong form of U+002F"},
        {"\xE0\x80\xAF", 0, TUtf8FaultKind::Overlong, "\\xE0\\x80\\xAF is an overlong form of U+002F"},
        {"\xF0\x82\x82\xAC", 0, TUtf8FaultKind::Overlong, "\\xF0\\x82\\x82\\xAC is an overlong form of U+20AC"},
        {"\xED\xA0\x80", 0, TUtf8FaultKind::Surrogate, "\\xED\\xA0\\x80 encodes the surrogate U+D800, which is no character"},
        {"\xED\xBF\xBF", 0, TUtf8FaultKind::Surrogate, "\\xED\\xBF\\xBF encodes the surrogate U+DFFF, which is no character"},
        {"\xF4\x90\x80\x80", 0, TUtf8FaultKind::BeyondUnicode, "\\xF4\\x90\\x80\\x80 encodes U+110000, beyond U+10FFFF"},
        {"\xF7\xBF\xBF\xBF", 0, TUtf8FaultKind::BeyondUnicode, "\\xF7\\xBF\\xBF\\xBF encodes U+1FFFFF, beyond U+10FFFF"},
    };
    for (const auto& c : cases) {
        const std::optional<TUtf8Fault> fault = FindUtf8Fault(c.text);
        // Asserted, since the lines below dereference the result.
        ASSERT_TRUE(fault) << c.description;
        EXPECT_EQ(fault->offset, c.offset) << c.description;
        EXPECT_EQ(fault->kind, c.kind) << c.description;
        EXPECT_EQ(DescribeUtf8Fault(c.text, *fault), c.description);
    }
    // The last text holds U+FFFF and U+10FFFF, the highest values for three and four bytes. The
    // second lies directly below the U+110000 refused above, so the limit is checked from both
    // sides.
    for (const std::string good : {"", "plain", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"})
        EXPECT_FALSE(FindUtf8Fault(good)) << good;
}

TEST(LetterCase, EachUtf16CodeUnitFoldsAsWindowsComparesNames) {
    // Includes letters whose capital lies far off: FF goes to 178 and B5 to 39C, so a fixed
    // distance between cases would not do. Sigma and final sigma share one capital, which means
    // that folding cannot be undone.
    const struct {
        const char* what;
        uint16_t unit, upper;
    } cases[] = {
        {"ASCII", 'q', 'Q'},          {"digit", '7', '7'},
        {"e acute", 0xE9, 0xC9},      {"y diaeresis", 0xFF, 0x178}, {"micro sign", 0xB5, 0x39C},
        {"sharp s has no one-letter capital", 0xDF, 0xDF},          {"division sign", 0xF7, 0xF7},
        {"a macron", 0x101, 0x100},   {"l acute", 0x13A, 0x139},    {"capital stays", 0x100, 0x100},
        {"alpha", 0x3B1, 0x391},      {"sigma", 0x3C3, 0x3A3},      {"final sigma", 0x3C2, 0x3A3},
        {"alpha tonos", 0x3AC, 0x386}, {"omega tonos", 0x3CE, 0x38F},
        {"de", 0x434, 0x414},         {"io", 0x451, 0x401},         {"fita", 0x473, 0x472},
        {"armenian ayb", 0x561, 0x531}, {"full-width a", 0xFF41, 0xFF21},
        {"CJK", 0x65E5, 0x65E5},      {"hiragana", 0x3042, 0x3042}, {"hangul", 0xD55C, 0xD55C},
        {"high surrogate", 0xD83D, 0xD83D},
    };
    for (const auto& c : cases) EXPECT_EQ(UpperCaseCodeUnit(c.unit), c.upper) << c.what;

    // The whole table: an upper case is its own upper case, and never half of a surrogate pair.
    int folding = 0;
    // The counter is wider than the units it runs through; a 16-bit one would wrap from 0xFFFF to
    // 0 and the loop would never end.
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const uint16_t upper = UpperCaseCodeUnit(static_cast<uint16_t>(unit));
        if (upper == unit) continue;
        ++folding;
        // Folding twice must change nothing more; otherwise two spellings of one name could end up
        // with different keys, depending on which was already in capitals.
        EXPECT_EQ(UpperCaseCodeUnit(upper), upper) << std::hex << unit;
        // A unit that became half of a surrogate pair would leave text that is no longer valid.
        EXPECT_FALSE(upper >= 0xD800 && upper <= 0xDFFF) << std::hex << unit;
    }
    // Guards the loop itself: with a table that folds nothing, each unit would be skipped and the
    // checks above would never run.
    EXPECT_GT(folding, 1000);

    // Letters written as two code units do not fold: Deseret long i stays apart from its capital.
    EXPECT_EQ(UpperCaseUtf8("\xF0\x90\x90\xA8"), "\xF0\x90\x90\xA8");
    // The four bytes of the emoji are left alone while the ASCII letters after them still fold, so
    // one such character does not stop the rest.
    EXPECT_EQ(UpperCaseUtf8("\xF0\x9F\x98\x80 smile"), "\xF0\x9F\x98\x80 SMILE");
}

TEST(PathAliases, AUtf8PackageComparesItsNamesAsUtf8Only) {
    // The literal with the sharp s is written in two parts because "e" is a hexadecimal digit and
    // would otherwise be taken into the escape before it.
    const struct {
        const char* what;
        std::vector<std::string> paths;
        bool clash;  // the last path with the first, in a UTF-8 package
    } cases[] = {
        {"Latin-1", {"caf\xC3\xA9.txt", "CAF\xC3\x89.TXT"}, true},
        {"Greek sigma and final sigma", {"\xCF\x83.txt", "\xCF\x82.txt"}, true},
        {"Greek capital", {"\xCE\xB1\xCE\xB2\\x", "\xCE\x91\xCE\x92\\x"}, true},
        {"Cyrillic folder", {"\xD0\xB4\\a.txt", "\xD0\x94\\A.TXT"}, true},
        {"a Cyrillic folder that is a file", {"\xD0\xB4", "\xD0\x94\\a.txt"}, true},
        {"full-width", {"\xEF\xBD\x81", "\xEF\xBC\xA1"}, true},
        {"sharp s and SS", {"stra\xC3\x9F" "e", "STRASSE"}, false},
        {"CJK", {"\xE6\x97\xA5.txt", "\xE6\x9B\xB0.txt"}, false},
        {"emoji", {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"}, false},
        {"Deseret beyond the BMP", {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"}, false},
        // S acute and Eng are one name only when their bytes are read as Windows-1252 (s caron).
        {"no Windows-1252 reading", {"\xC5\x9A.txt", "\xC5\x8A.txt"}, false},
    };
    for (const auto& c : cases) {
        TPathAliases aliases(text::Encoding::Utf8);
        std::optional<TAlias> last;
        // Each Add overwrites the answer, so what is left belongs to the last path, compared with
        // all those added before it.
        for (const std::string& path : c.paths) last = aliases.Add(path);
        EXPECT_EQ(last.has_value(), c.clash) << c.what;
    }
    // The counterpart to the last case above: the same two names, now in a plain package. Bytes 9A
    // and 8A are small and capital s with caron in Windows-1252, so here they are one file.
    TPathAliases plain(text::Encoding::Ansi);
    plain.Add("\xC5\x9A.txt");
    EXPECT_TRUE(plain.Add("\xC5\x8A.txt")) << "a plain package is read in the ANSI code page too";
}

TEST(LetterCase, Windows1252LettersFoldBeyondAscii) {
    // The distance to the capital varies: E9 to C9 is 0x20, 9A to 8A is 0x10 and FF to 9F is 0x60,
    // so clearing one bit would not be enough.
    EXPECT_EQ(UpperCaseWindows1252("abc\xE9\xE0\xFE\x9A\x9C\x9E\xFF"), "ABC\xC9\xC0\xDE\x8A\x8C\x8E\x9F");
    // Not letters, or without a capital in the code page: the division sign, sharp s, digits.
    EXPECT_EQ(UpperCaseWindows1252("\xF7\xDF" "1_"), "\xF7\xDF" "1_");
}

TEST(LetterCase, Utf8LettersFoldAndInvalidBytesGiveNothing) {
    // Invalid bytes give no value at all, not a text folded as far as it went, so a caller can
    // tell that the name is not UTF-8. Valid characters without a capital, such as the euro sign,
    // come back unchanged.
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
    // The kind is told from the side of the path added last: FolderIsFile when it needs a folder
    // that an earlier path names as a file, FileIsFolder when it names as a file what an earlier
    // path uses as a folder. Files that merely share a folder, even in different letter case, do
    // not clash.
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
        // A plain package is compared under both readings, which is why the Windows-1252, UTF-8
        // and Cyrillic pairs are all found here.
        TPathAliases aliases(text::Encoding::Ansi);
        std::optional<TAlias> last;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            last = aliases.Add(c.paths[i]);
            // The paths before the last must not clash among themselves, so the final answer can
            // only come from the last one.
            if (i + 1 < c.paths.size()) {
                ASSERT_FALSE(last) << c.what << ": " << c.paths[i];
            }
        }
        ASSERT_EQ(last.has_value(), c.kind.has_value()) << c.what;
        if (last) {
            EXPECT_EQ(last->kind, *c.kind) << c.what;
            // The position counts from 0 in the order of the Add calls. In each case with a clash
            // the partner is the first path.
            EXPECT_EQ(last->earlier, 0u) << c.what;
        }
    }
}

TEST(Utf8, DecodesAndEncodesEveryLength) {
    // One character for each length, from one byte for 0x41 to four for 0x1F600.
    for (uint32_t c : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) {
        std::string bytes;
        EncodeUtf8(c, bytes);
        size_t i = 0;
        EXPECT_EQ(DecodeUtf8(bytes, i), c);
        // Decoding moves the index past the bytes it used, so after the single character it has to
        // stand at the end.
        EXPECT_EQ(i, bytes.size());
    }
    // An index equal to the length is past the last byte; the answer is no value, not a zero
    // character.
    size_t i = 1;
    EXPECT_EQ(DecodeUtf8("a", i), std::nullopt) << "past the end";
}

TEST(PrintableText, EscapesControlAndInvalidBytesAndKeepsTheRest) {
    EXPECT_EQ(PrintableText("plain <root>\\a.txt"), "plain <root>\\a.txt");
    EXPECT_EQ(PrintableText("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    // Escape, carriage return, line feed, Ctrl+Z and delete are written out as text, so a file
    // name in a message cannot break its line or steer a terminal.
    EXPECT_EQ(PrintableText("\x1B[2J\r\n\x1A\x7F"), "\\x1B[2J\\x0D\\x0A\\x1A\\x7F");
    EXPECT_EQ(PrintableText("\xE9t\xE9"), "\\xE9t\\xE9");
    // C2 9B is valid UTF-8, but it encodes the control character U+009B, so being valid is not
    // enough to be kept; both of its bytes are escaped.
    EXPECT_EQ(PrintableText("\xC2\x9B" "x"), "\\xC2\\x9Bx");  // a C1 control in UTF-8
    // The length 3 carries the zero byte into the string; without it the text would end after "a"
    // and the case would test nothing.
    EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\x00b");
}

}  // namespace
