// What the document views hand the rich-text control: ordinary plain and RTF documents pass
// through unchanged; over-long lines get hard breaks, and a huge document is cut with a note.
#include "platform/DocumentBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using bounds::BoundPlainText;
using bounds::BoundRtf;
using bounds::kLongLine;
using bounds::kLongWord;
using bounds::kMaxShownCharacters;

// The ellipsis U+2026 is 8230 in decimal, which is how the RTF form of the note below writes it;
// the question mark there is what a reader without Unicode shows instead. Both forms have to say
// the same.
const std::u16string kNote = u"\u2026 The rest of the document is too long to be shown here.";
// The note's paragraph; the cut ends the paragraph it falls in, or the table row.
const std::string kRtfNoteParagraph =
    "\\pard\\plain\\i \\u8230? The rest of the document is too long to be shown here.\\i0\\par";
// The leading \par ends the paragraph that was cut. After a cut inside a table the row is ended
// instead, so the table checks look for kRtfNoteParagraph alone.
const std::string kRtfNote = "\\par" + kRtfNoteParagraph;

std::u16string Repeat(std::u16string_view unit, size_t count) {
    std::u16string out;
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

std::string Repeat(std::string_view unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

// Where two long texts first differ, for a failure message of reasonable length.
template <class S>
std::string Difference(const S& expected, const S& actual) {
    // Stops at the first unequal unit or at the end of the shorter text, so a text that is a
    // prefix of the other differs at its own length.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::string out = "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
                      ", first difference at " + std::to_string(at) + ": expected";
    // At most 24 units are printed, as numbers, so that line ends and halves of surrogate pairs
    // can be told apart in the message.
    for (size_t i = at; i < std::min(expected.size(), at + 24); ++i) out += ' ', out += std::to_string(expected[i]);
    out += ", got";
    for (size_t i = at; i < std::min(actual.size(), at + 24); ++i) out += ' ', out += std::to_string(actual[i]);
    return out;
}
// Used in place of EXPECT_EQ, which would print both texts in full, some of them hundreds of
// thousands of characters long. Each argument is bound once, so a call passed in runs once and its
// result lives until the message is made. Both sides must have the same string type, since
// Difference takes one type for the two.
#define EXPECT_SAME(expected, actual)                                 \
    do {                                                              \
        const auto& e_ = (expected);                                  \
        const auto& a_ = (actual);                                    \
        EXPECT_TRUE(e_ == a_) << Difference(e_, a_);                  \
    } while (false)

// The text with every `mark` put back as the blank it stood for, and the number of marks.
template <class Char>
std::pair<std::basic_string<Char>, size_t> Unbreak(std::basic_string_view<Char> text, std::basic_string_view<Char> mark) {
    std::basic_string<Char> out;
    size_t marks = 0, at = 0;
    // Copies the stretch before each mark, puts one blank for the mark and goes on behind it:
    // "ab\r\ncd" with the mark "\r\n" gives "ab cd" and 1. What follows the last mark is added
    // after the loop.
    for (size_t next; (next = text.find(mark, at)) != text.npos; at = next + mark.size(), ++marks)
        out.append(text.substr(at, next - at)), out += Char(' ');
    out.append(text.substr(std::min(at, text.size())));
    return {out, marks};
}

std::u16string Line(size_t length, char16_t c = u'x') { return std::u16string(length, c); }

// These sit on the edges of the rules. A blank that comes one character before kLongLine is no
// place to break, and a word may run to exactly kLongLine + kLongWord. CR LF counts as one
// character, so a thousand lines of 98 make 99,000, just under the cut.
TEST(DocumentBoundsTest, PlainTextsWithinTheBoundsAreLeftAlone) {
    const std::u16string texts[] = {
        u"",
        u"Read me\r\nfirst\n\nthen\rthis",
        u"\uFEFFA text with its byte-order mark \u00E9 \U0001F600",
        Line(kLongLine - 1) + u" word",
        Line(kLongLine) + u" \r\nnext",  // the blank ends the line anyway
        Line(kLongLine + kLongWord),
        Repeat(Line(2000) + u"\r\n", 40),
        Repeat(Line(98) + u"\r\n", 1000),  // 99,000 characters
    };
    for (const std::u16string& text : texts) EXPECT_SAME(text, BoundPlainText<char16_t>(text));
}

// Once a line has kLongLine characters, the next blank or tab is replaced by CR LF. If none comes,
// CR LF is put in after kLongLine + kLongWord characters and nothing is lost, so three such
// stretches and 7 more characters give three full lines and a line of 7. The inserted break is CR
// LF even in a text whose own lines end in LF or CR. A surrogate pair that straddles the limit is
// finished first, so that line is one unit longer.
TEST(DocumentBoundsTest, LongPlainLinesAreBroken) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string shown;
    };
    const Case cases[] = {
        {"at the next blank", Line(kLongLine + 5) + u" tail", Line(kLongLine + 5) + u"\r\ntail"},
        {"at a tab", Line(kLongLine) + u"\ttail", Line(kLongLine) + u"\r\ntail"},
        {"without a blank", Line(3 * (kLongLine + kLongWord) + 7),
         Repeat(Line(kLongLine + kLongWord) + u"\r\n", 3) + Line(7)},
        {"LF lines", u"a\n" + Line(kLongLine) + u" b\nc", u"a\n" + Line(kLongLine) + u"\r\nb\nc"},
        {"CR lines", u"a\r" + Line(kLongLine) + u" b\rc", u"a\r" + Line(kLongLine) + u"\r\nb\rc"},
        {"a surrogate pair stays whole", Line(kLongLine + kLongWord - 1) + u"\U0001F600y",
         Line(kLongLine + kLongWord - 1) + u"\U0001F600\r\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_SAME(c.shown, BoundPlainText<char16_t>(c.text));
    }
}

TEST(DocumentBoundsTest, HugePlainTextsAreCutWithANoteOnItsOwnLine) {
    struct Case {
        const char* name;
        std::u16string text;
        size_t kept;  // units of the text shown before the note, 0: not a prefix of the text
    };
    // 98 units, two for each pair. With the "a" and the line end, a line in the surrogate case is
    // 100 units long.
    const std::u16string pairs = Repeat(u"\U0001F600", 49);
    const std::u16string words = Repeat(u"word ", 100000);  // one line of 500,000 characters
    // The kept lengths come from a limit of 100,000 characters. Lines of 99 with CR LF count 100
    // each but take 101 units, so 1000 * 101 units stay. In the surrogate case, "bc", 999 lines
    // and the "a" make 99,903 units; 97 more would split a pair, so 98 are kept and the total is
    // 100,001.
    const Case cases[] = {
        {"CR LF lines", Repeat(Line(99) + u"\r\n", 2000), 1000 * 101},  // a pair counts once, and stays whole
        {"LF lines", Repeat(Line(99) + u"\n", 2000), 1000 * 100},
        {"CR lines", Repeat(Line(99) + u"\r", 2000), 1000 * 100},
        {"a line cut", Repeat(Line(99) + u"\n", 999) + Line(5000, u'y'), 999 * 100 + 100},
        {"surrogate pairs", u"bc" + Repeat(u"a" + pairs + u"\n", 2000), 2 + 999 * 100 + 1 + 98},
        {"one line of words", words, 0},
        {"one line without blanks", Line(3000000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string shown = BoundPlainText<char16_t>(c.text);
        // Stops the case here if the text is too short, because the subtractions below would wrap
        // round and substr would throw.
        ASSERT_GT(shown.size(), kNote.size() + 2);
        // The worst case is a line of one character with CR LF: two counted characters in three
        // units, hence the factor of 3/2. The rest is the note and the line break before it.
        EXPECT_LE(shown.size(), kMaxShownCharacters * 3 / 2 + kNote.size() + 2);  // one character and CR LF
        EXPECT_EQ(kNote, shown.substr(shown.size() - kNote.size()));
        const std::u16string body = shown.substr(0, shown.size() - kNote.size());
        if (c.kept) {
            // The note starts on its own line. If the kept text already ends with a line end, none
            // is added, otherwise CR LF comes between.
            const char16_t last = c.text[c.kept - 1];
            EXPECT_SAME(c.text.substr(0, c.kept) + (last == u'\r' || last == u'\n' ? u"" : u"\r\n"), body);
        } else {
            // Inserted breaks make these texts differ from their source, so only the line end
            // before the note is checked here. The one line of words is compared in full below.
            EXPECT_EQ(u"\r\n", body.substr(body.size() - 2));
        }
    }
    // Line breaks come in at blanks, in their place: nothing but the blank is lost.
    const std::u16string shown = BoundPlainText<char16_t>(words);
    // The CR LF right before the note is taken off with it, since it stands for no blank and would
    // be counted as a break.
    const auto [body, lines] = Unbreak<char16_t>(std::u16string_view(shown).substr(0, shown.size() - kNote.size() - 2), u"\r\n");
    EXPECT_SAME(words.substr(0, body.size()), body);
    // Blanks come every five characters, so with kLongLine a multiple of five the first one at or
    // past it follows kLongLine + 4 characters. With the break counted as one, each line uses up
    // kLongLine + 5 of the limit, and the division drops the unfinished last line.
    EXPECT_EQ(static_cast<size_t>(kMaxShownCharacters / (kLongLine + 5)), lines);
}

// Opens the document group and leaves it open, so the texts built on it end in "}" and a cut
// outside other groups has one group to close. The last blank only ends \fs20 and is not text.
const std::string kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs20 ";

// Many of these are far longer in bytes than the limit but not in shown text. Picture data, an
// ignorable group marked \* and the bytes after \bin count for nothing, and the 300,000 braces in
// the \bin data must not be taken for groups. \par and \line start a new line, so lines of
// kLongLine after one another stay whole. The 31 groups inside the document group are the deepest
// nesting left as it is. A row may also take over the cells defined for the row before.
TEST(DocumentBoundsTest, RtfWithinTheBoundsIsLeftAlone) {
    const std::string hex = Repeat("0123456789abcdef", 20000);
    const std::string documents[] = {
        "",
        kHead + "Rich {\\b bold} text\\par http://docs.example/page\\par}",
        kHead + "Caf\\'e9 \\u8364? \\uc0\\u8364 and \\{braces\\} \\\\ \\tab x\\~y\\par}",
        kHead + "{\\pict\\pngblip\\picw10\\pich10 " + hex + "}\\par}",  // picture data is no text
        kHead + "{\\*\\generator " + std::string(200000, 'g') + ";}shown\\par}",
        kHead + "\\bin300000 " + std::string(300000, '{') + "after\\par}",
        kHead + Repeat(std::string(kLongLine - 10, 'w') + "\\par\n", 48) + "}",
        kHead + std::string(kLongLine, 'w') + "\\line " + std::string(kLongLine, 'w') + "}",
        kHead + Repeat("{\\b ", 31) + "deep" + Repeat("}", 31) + "}",
        kHead + "\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell  \\row\\intbl c\\cell d\\cell}{\\trowd\\cellx100\\cellx200\\row}"
                "\\trowd\\cellx100\\intbl one\\cell\\row\\pard\\intbl x\\cell\\row}",
    };
    for (const std::string& rtf : documents) EXPECT_SAME(rtf, BoundRtf(rtf));
}

TEST(DocumentBoundsTest, LongRtfLinesAreBrokenAndDeepGroupsFlattened) {
    struct Case {
        const char* name;
        std::string rtf;
        std::string shown;
    };
    const std::string line(kLongLine, 'a');
    const Case cases[] = {
        {"at the next blank", kHead + line + " b c}", kHead + line + "\\line b c}"},
        {"without a blank", kHead + std::string(kLongLine + kLongWord + 3, 'x') + "}",
         kHead + std::string(kLongLine + kLongWord, 'x') + "\\line xxx}"},
        {"before an escaped character", kHead + std::string(kLongLine + kLongWord, 'x') + "\\'e9}",
         kHead + std::string(kLongLine + kLongWord, 'x') + "\\line \\'e9}"},
        {"escapes count once", kHead + Repeat("\\u1046?", kLongLine) + " z}", kHead + Repeat("\\u1046?", kLongLine) + "\\line z}"},
        {"formatting is not text", kHead + Repeat("{\\b a}", kLongLine) + " z}", kHead + Repeat("{\\b a}", kLongLine) + "\\line z}"},
        {"groups nested too deep lose their braces", kHead + Repeat("{\\b ", 100000) + "deep" + Repeat("}", 100000) + "}",
         kHead + Repeat("{\\b ", 31) + Repeat("\\b ", 100000 - 31) + "deep" + Repeat("}", 31) + "}"},
        {"a row of more cells than it defines goes on in new rows",
         kHead + "\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell c\\cell d\\cell e\\cell\\row}",
         kHead + "\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell \\row c\\cell d\\cell \\row e\\cell\\row}"},
        {"a row of more cells than the control takes goes on in new rows",
         kHead + "\\trowd" + Repeat("\\cellx1", 100) + Repeat("\\intbl x\\cell", 130) + "\\row}",
         kHead + "\\trowd" + Repeat("\\cellx1", 100) + Repeat("\\intbl x\\cell", 63) + "\\intbl \\row x\\cell" +
             Repeat("\\intbl x\\cell", 62) + "\\intbl \\row x\\cell" + Repeat("\\intbl x\\cell", 3) + "\\row}"},
        {"line ends in the source are not text", kHead + Repeat("a\r\n", kLongLine) + " z}",
         kHead + Repeat("a\r\n", kLongLine) + "\\line z}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_SAME(c.shown, BoundRtf(c.rtf));
    }
}

// Past the limit the document is cut, the note added and a brace written for each group still
// open, even when the source never closed them. Without those braces the document would end inside
// a group.
TEST(DocumentBoundsTest, HugeRtfIsCutWithANoteAndItsGroupsClosed) {
    struct Case {
        const char* name;
        std::string rtf;
        size_t kept;  // bytes of the document before the note
        int open;     // groups open at the cut
    };
    const std::string paragraph = "A paragraph of an enormous document.\\par\n";  // 37 characters
    const std::string paragraphs = Repeat(paragraph, 5000);
    const std::string escapes = Repeat("\\u1046?", 99) + "\\par ";  // 100 characters
    // A paragraph counts 37 characters, its 36 letters, blanks and stop and the \par, though it
    // takes 41 bytes. 2702 of them make 99,974, and the 26 characters of "A paragraph of an
    // enormous" fill up the 100,000.
    const size_t kept = 2702 * paragraph.size() + 26;
    // The lengths added to kHead are bytes of markup that do not count as text: 8 for "{\b {\i ",
    // and 14 for "{\*\generator " with 1 for its closing brace. Hidden paragraphs take nothing
    // from the limit, so as many visible ones follow as without them.
    const Case cases[] = {
        {"paragraphs", kHead + paragraphs + "}", kHead.size() + kept, 1},
        {"in nested groups", kHead + "{\\b {\\i " + paragraphs + "}}}", kHead.size() + 8 + kept, 3},
        {"an unclosed document", kHead + paragraphs, kHead.size() + kept, 1},
        {"after hidden text", kHead + "{\\*\\generator " + paragraphs + "}" + paragraphs + "}",
         kHead.size() + 14 + paragraphs.size() + 1 + kept, 1},
        {"escapes", kHead + Repeat(escapes, 2000) + "}", kHead.size() + 1000 * escapes.size(), 1},
        // Line ends are shown too: a document of nothing else is cut all the same.
        {"empty paragraphs", kHead + Repeat("\\par ", 200000) + "}", kHead.size() + 100000 * 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_SAME(c.rtf.substr(0, c.kept) + kRtfNote + std::string(c.open, '}'), BoundRtf(c.rtf));
    }
    // Empty cells by the hundred thousand: the rows they overflow go on in new rows, and the
    // table is cut.
    const std::string cells = BoundRtf(kHead + "\\trowd\\cellx100" + Repeat("\\cell ", 500000) + "}");
    EXPECT_NE(std::string::npos, cells.find(kRtfNoteParagraph));
    // Cut inside a row: the row is ended first, or the control would drop the note.
    const std::string row = "\\trowd\\cellx100\\cellx200\\intbl First cell\\cell Second cell\\cell\\row\n";
    // The letters and blanks alone make 21 characters a row, 105,000 in 5000 rows, so the cut is
    // sure to fall inside the table.
    const std::string rows = BoundRtf(kHead + Repeat(row, 5000) + "}");
    const size_t note = rows.find(kRtfNoteParagraph);
    // Without the note the position would be npos and the text before it meaningless, so the test
    // ends here.
    ASSERT_NE(std::string::npos, note);
    const std::string beforeNote = rows.substr(0, note);
    EXPECT_TRUE(beforeNote.ends_with("\\cell\\row") || beforeNote.ends_with("\\cell\\row\n")) << beforeNote.substr(beforeNote.size() - 40);
    // With one cell defined, each cell can bring a new row: "\cell " is 6 bytes and "\row " 5, so
    // 11 a character. The bound of 12 leaves room for the head and the note, and catches a result
    // that grows without being counted.
    EXPECT_LT(cells.size(), size_t{kMaxShownCharacters} * 12);
    // One enormous paragraph: broken into lines at blanks, and cut.
    const std::string words = Repeat("word ", 1000000);
    const std::string shown = BoundRtf(kHead + words + "}");
    ASSERT_GT(shown.size(), kHead.size() + kRtfNote.size() + 1);
    EXPECT_EQ(kRtfNote + "}", shown.substr(shown.size() - kRtfNote.size() - 1));
    // Takes off the head, the note and the closing brace, so that only the words and their breaks
    // remain. The mark includes the blank after \line, or each break would come back as two
    // blanks.
    const auto [body, lines] = Unbreak<char>(std::string_view(shown).substr(kHead.size(), shown.size() - kHead.size() - kRtfNote.size() - 1), "\\line ");
    EXPECT_SAME(words.substr(0, body.size()), body);
    EXPECT_EQ(static_cast<size_t>(kMaxShownCharacters / (kLongLine + 5)), lines);
}

}  // namespace
