// The HTML-to-RTF converter: documents and what their RTF must hold, links and where they
// land in the rich-text control's text, character sets, and well-formed, bounded output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/webview/HtmlEntities.h"
#include "platform/webview/HtmlToRtf.h"

namespace {

// The document body: what follows the font and colour tables.
std::string Body(const std::string& rtf) {
    // The header must hold no earlier brace followed by a line end, because the first one found is
    // taken as its end; start + 3 steps over the three characters. Text without that mark comes
    // back whole, so a failed expectation still has something to print.
    size_t start = rtf.find("}\r\n");
    return start == std::string::npos ? rtf : rtf.substr(start + 3);
}

// An empty charset means that no server declared one. The width is set at 8400, the position at
// which the last cell of a table row ends in the expected strings; two cells split it at 4200.
std::string BodyOf(const std::string& html, std::string_view charset = {},
                   HtmlCharset fallback = HtmlCharset::Windows1252) {
    return Body(HtmlToRtf(html, charset, 8400, fallback).rtf);
}

// Groups open and close in pairs, escaped braces aside.
bool BalancedGroups(const std::string& rtf) {
    // The number of groups open at the current position.
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        // The character after a backslash is skipped, so \{ and \} do not count. In \\} the first
        // two characters are one escaped backslash, and the brace after them is a real one.
        if (rtf[i] == '\\') ++i;
        else if (rtf[i] == '{') ++depth;
        else if (rtf[i] == '}' && --depth < 0) return false;
    }
    // Above zero here means that a group was left open. A closing brace too many has already
    // returned false, so }{ fails although it holds one of each.
    return depth == 0;
}

// Each string is searched for by itself, so the order of two entries in a list is not checked.
// What must stand together is written as one string: \b x\b0 y also proves that nothing else is
// written between the words.
struct Case {
    const char* name;
    std::string html;
    // A blank at the start, as in " x", is the delimiter that ends the control word before the
    // text.
    std::vector<std::string> present;  // in the body of the RTF
    // An example is \fs in the pixel case: 16px are 12 points, or 24 half-points, which is the
    // size text has anyway, so no size may be written.
    std::vector<std::string> absent;
};

const std::vector<Case> kCases = {
    // character formatting
    {"bold", "<b>x</b>y", {"\\b x\\b0 y"}, {}},
    {"strong and em", "<strong>x</strong><em>y</em>", {"\\b x\\b0\\i y"}, {}},
    {"italic", "<i>x</i>y", {"\\i x\\i0 y"}, {}},
    {"underline", "<u>x</u>y", {"\\ul x\\ulnone y"}, {}},
    {"strike", "<s>x</s><strike>y</strike>z", {"\\strike xy\\strike0 z"}, {}},
    {"monospace code", "<code>x</code>", {"\\f1 x"}, {}},
    {"subscript", "H<sub>2</sub>O", {"H\\sub 2\\nosupersub O"}, {}},
    {"font colour", "<font color=\"#ff0000\">x</font>", {"\\cf1 x"}, {}},
    {"font size absolute", "<font size=5>x</font>", {"\\fs36 x"}, {}},
    {"font size relative", "<font size=\"+1\">x</font>", {"\\fs27 x"}, {}},
    {"font face", "<font face=\"'Verdana', Arial\">x</font>", {"\\f2 x"}, {}},
    {"style colour", "<span style=\"color: rgb(0, 128, 0)\">x</span>", {"\\cf1 x"}, {}},
    {"style weight and style", "<span style=\"font-weight:700;font-style:italic\">x</span>", {"\\b\\i x"}, {}},
    {"style decoration", "<span style=\"text-decoration: underline line-through\">x</span>", {"\\ul\\strike x"}, {}},
    {"style size in points", "<span style=\"font-size:18pt\">x</span>", {"\\fs36 x"}, {}},
    {"style size in pixels", "<span style=\"font-size: 16px !important\">x</span>", {" x"}, {"\\fs"}},
    // numbers as CSS writes them: fractions, exponents, a sign, a bare point
    {"style size with a fraction", "<span style=\"font-size:10.5pt\">x</span>", {"\\fs21 x"}, {}},
    {"style size with an exponent", "<span style=\"font-size:1.4e1pt\">x</span>", {"\\fs28 x"}, {}},
    {"style size, point without digits after it", "<span style=\"font-size:9.pt\">x</span>", {"\\fs18 x"}, {}},
    {"style colour in percentages", "<span style=\"color: rgb(+50%, .5e2%, 100%)\">x</span>", {"\\cf1 x"}, {}},
    {"style size that is no number", "<span style=\"font-size: inf\">x</span><span style=\"font-size:0x10pt\">y</span>",
     {" x"}, {"\\fs32"}},
    {"style normal weight undoes bold", "<b>a<span style=\"font-weight:normal\">b</span></b>", {"\\b a\\b0 b"}, {}},
    {"end tags close inner formatting", "<b><i>x</b>y", {"\\b\\i x\\b0\\i0 y"}, {}},
    // blocks
    {"heading", "<h1>T</h1>x", {"\\b\\fs48 T\\par", "\\b0\\fs24 x"}, {}},
    {"heading three", "<h3>T</h3>", {"\\fs28 T"}, {}},
    {"paragraphs are spaced", "<p>a</p><p>b</p>", {"a\\par", "\\pard\\sb240 b"}, {}},
    {"unclosed paragraphs", "<p>a<p>b", {"a\\par", "\\pard\\sb240 b"}, {}},
    {"line break", "a<br>b<br/>c", {"a\\line b\\line c"}, {}},
    {"align attribute", "<p align=right>x</p><div align=\"justify\">y</div>", {"\\qr", "\\qj"}, {}},
    {"center", "<center>x</center>", {"\\pard\\qc x"}, {}},
    {"text-align style", "<h2 style=\"text-align: center\">x</h2>", {"\\pard\\qc"}, {}},
    {"text-align ignored on inline", "<span style=\"text-align:right\">x</span>", {}, {"\\qr"}},
    {"blockquote", "<blockquote>q</blockquote>", {"\\li720", " q"}, {}},
    {"rule", "a<hr>b", {"\\brdrb\\brdrs"}, {}},
    {"preformatted", "<pre>\na  b\n\tc\n</pre>",
     {"\\f1 a  b\\line\\tab c\\par"}, {"\\pard\\sb240\\f1\\line"}},
    {"whitespace collapses", "<p>  a \n\t b  </p>", {" a b\\par"}, {"a  b"}},
    // lists
    {"unordered list", "<ul><li>one<li>two</ul>",
     {"\\li720\\fi-360\\tx720", "\\u8226?\\tab one\\par", "\\u8226?\\tab two"}, {}},
    {"ordered list", "<ol><li>a</li><li>b</li></ol>", {" 1.\\tab a", " 2.\\tab b"}, {}},
    {"letters and start", "<ol type=A start=3><li>x</ol>", {" C.\\tab x"}, {}},
    {"roman numerals", "<ol type=i start=4><li>x</ol>", {" iv.\\tab x"}, {}},
    {"item value", "<ol><li value=7>x<li>y</ol>", {" 7.\\tab x", " 8.\\tab y"}, {}},
    {"nested lists indent further", "<ul><li>a<ul><li>b</ul></ul>",
     {"\\li720\\fi-360\\tx720", "\\li1440\\fi-360\\tx1440", "\\u9702?\\tab b"}, {}},
    // tables
    {"table", "<table><tr><td>a</td><td>b</td></tr></table>",
     {"\\trowd\\trgaph108\\cellx4200\\cellx8400\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\row"}, {"\\clbrdr"}},
    {"table with borders", "<table border=1><tr><td>a</table>", {"\\clbrdrt\\brdrs", "\\cellx8400"}, {}},
    {"implied cell and row ends", "<table><tr><td>a<td>b<tr><td>c</table>after",
     {"a\\cell\\pard\\intbl b\\cell\\row", "c\\cell\\row", "\\pard\\sb120 after"}, {}},
    {"unclosed table still ends its row", "<table><tr><td>a", {"a\\cell\\row"}, {}},
    {"nested table flattened", "<table><tr><td><table><tr><td>x<td>y</table></table>",
     {"x y"}, {"\\cellx4200\\cellx8400"}},
    {"paragraphs inside a cell become lines", "<table><tr><td><p>a</p><p>b</p></table>",
     {"a\\line b\\cell"}, {"a\\par"}},
    {"spacer before a table", "<p>x</p><table><tr><td>a</table>", {"\\pard\\sb240\\fs2\\par"}, {}},
    // images, entities, text
    {"image alt", "<img src=a.gif alt=\"Logo\">", {" Logo"}, {}},
    {"image placeholder", "<img src=a.gif>", {"[image]"}, {}},
    {"named entities", "&lt;&gt;&amp;&quot;&nbsp;&eacute;&euro;&hellip;",
     {"<>&\"\\u160?\\u233?\\u8364?\\u8230?"}, {}},
    {"numeric entities", "&#65;&#x42;&#150;&#0;&#x1F600;", {"AB\\u8211?\\u-3?\\u-10179?\\u-8704?"}, {}},
    {"entity without semicolon", "&copy 2024 &amp", {"\\u169? 2024 &"}, {}},
    {"unknown entity kept", "&bogus; & x", {"&bogus; & x"}, {}},
    {"RTF specials escaped", "a{b}\\c", {"a\\{b\\}\\\\c"}, {}},
    // hidden parts
    {"head parts hidden", "<head><title>T1</title><style>p{}</style><script>var s='<b>S</b>';</script></head><body>B",
     {" B"}, {"T1", "p{}", "var"}},
    {"head ends at body content", "<head><title>T</title><p>shown", {"shown"}, {}},
    {"comments and doctype hidden", "<!DOCTYPE html><!-- c --><?xml x?>v", {" v"}, {"DOCTYPE", " c ", "xml"}},
    // unknown and malformed
    {"unknown tags keep text", "<blink>x</blink><foo:bar a=1>y</foo:bar>", {" xy"}, {"blink"}},
    {"stray less-than", "a < b <3", {"a < b <3"}, {}},
    {"tag never closed", "x<b class=\"c", {"x<b class=\"c"}, {}},
    {"unclosed bold", "<b>x", {"\\b x"}, {}},
    {"stray end tags", "</b></p></td></table>x", {" x"}, {}},
};

// Beside its own strings every case gets the same checks of structure, so malformed HTML has to
// give a well-formed document too.
TEST(HtmlToRtf, DocumentsProduceTheirRtf) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string rtf = HtmlToRtf(c.html).rtf;
        std::string body = Body(rtf);
        // EXPECT rather than ASSERT, so that one run shows every missing string of every case.
        for (const std::string& p : c.present) EXPECT_NE(body.find(p), std::string::npos) << "missing " << p << " in\n" << body;
        for (const std::string& a : c.absent) EXPECT_EQ(body.find(a), std::string::npos) << "unwanted " << a << " in\n" << body;
        // This looks at the whole document, because the outermost group opens in the header; in
        // the body alone its closing brace would have no partner.
        EXPECT_TRUE(BalancedGroups(rtf)) << rtf;
        // With position 0, rfind can match at the very start and nowhere else, which makes it a
        // test for a prefix.
        EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
        // This also guards Body: if the header held an earlier brace and line end, the text cut
        // off there would begin with a table instead.
        EXPECT_EQ(body.rfind("\\pard\\plain", 0), 0u);
    }
}

// Faces are matched without regard to case and colours by value: Verdana and VERDANA share \f2,
// red and #f00 share \cf1. The generic name monospace uses the Courier New already listed as \f1.
// In #123 each digit is doubled, giving 11, 22 and 33 in hexadecimal, or 17, 34 and 51.
TEST(HtmlToRtf, TablesListTheirFacesAndColours) {
    std::string rtf = HtmlToRtf("<font face=Verdana color=red>a</font><font face=VERDANA color=#f00>b</font>"
                                "<span style=\"font-family: monospace; color: #123\">c</span>").rtf;
    // The last brace closes the font table, so a second entry for Verdana would make the search
    // fail.
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset0 Tahoma;}{\\f1\\fmodern\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 Verdana;}}"),
              std::string::npos);
    // The empty entry before the first semicolon is colour 0, the automatic one, so the document's
    // own colours count from 1.
    EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red17\\green34\\blue51;}"), std::string::npos);
    // No control word stands between a and b: the second font tag leads to the same face and
    // colour, and formatting is written where it changes, not where a tag stands.
    EXPECT_NE(Body(rtf).find("\\f2\\cf1 ab\\f1\\cf2 c"), std::string::npos);
}

struct CharsetCase {
    const char* name;
    // A std::string with its own length, because UTF-16 text holds zero bytes.
    std::string bytes;
    // The character set named by the server, empty when it names none.
    std::string declared;
    std::string expected;
    HtmlCharset fallback = HtmlCharset::Windows1252;  // the package's document: UTF-8 in a UTF-8 package
};

// The entity table's ends, its longest names, its largest code point, and names next to them.
TEST(HtmlToRtf, NamedEntitiesFromTheTable) {
    // Zero stands for a name that the table does not hold. Case matters: AElig is 198, aelig is
    // 230 and AELIG is nothing. A name must also match in full: thetasy is one letter short of
    // thetasym and thetasymb one letter too long, and neither may find it.
    const std::pair<const char*, uint32_t> cases[] = {
        {"AElig", 198},    {"zwnj", 8204},  {"thetasym", 977}, {"alefsym", 8501}, {"diams", 9830},
        {"amp", 38},       {"theta", 952},  {"thetasy", 0},    {"thetasymb", 0},  {"aelig", 230},
        {"AELIG", 0},      {"", 0},         {"zwnjx", 0},      {"A", 0},
    };
    for (const auto& [name, codePoint] : cases) EXPECT_EQ(NamedEntity(name), codePoint) << name;
}

// The cases fix an order of precedence: a byte order mark beats the server's word, and the
// server's word and a meta tag each beat the fallback.
TEST(HtmlToRtf, CharacterSets) {
    // A hex escape takes in every hex digit after it, so "\xBFcaf" would swallow the letters caf;
    // hence the split literals. The UTF-16 strings give their length, 14 and 6 bytes, since a
    // plain literal would end at its first zero byte. In the broken UTF-8 the lone lead byte C3
    // becomes U+FFFD, while the bracket after it must survive.
    const std::vector<CharsetCase> cases = {
        {"Windows-1252 by default", "caf\xE9 \x80", "", "caf\\u233? \\u8364?"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" "caf\xC3\xA9", "", "caf\\u233?"},
        {"meta charset", "<meta charset=\"utf-8\">\xE2\x82\xAC", "", "\\u8364?"},
        {"meta http-equiv", "<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=UTF-8\">\xC3\xA9", "", "\\u233?"},
        {"meta naming Latin-1", "<meta charset=iso-8859-1>\xE9", "", "\\u233?"},
        {"declared by the server", "\xC3\xA9", "utf-8", "\\u233?"},
        {"byte order mark beats the server", "\xEF\xBB\xBF\xC3\xA9", "windows-1252", "\\u233?"},
        {"UTF-16 little endian", std::string("\xFF\xFE" "a\0\xE9\0<\0b\0>\0x\0", 14), "", "a\\u233?\\b x"},
        {"UTF-16 big endian", std::string("\xFE\xFF\0a\x20\xAC", 6), "", "a\\u8364?"},
        {"broken UTF-8", "<meta charset=utf-8>a\xC3(\xFF", "", "a\\u-3?(\\u-3?"},
        {"UTF-8 by the package's default", "caf\xC3\xA9 \xE2\x82\xAC", "", "caf\\u233? \\u8364?", HtmlCharset::Utf8},
        {"a meta tag beats the package's default", "<meta charset=windows-1252>caf\xE9", "", "caf\\u233?",
         HtmlCharset::Utf8},
        {"the server beats the package's default", "caf\xE9", "iso-8859-1", "caf\\u233?", HtmlCharset::Utf8},
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = BodyOf(c.bytes, c.declared, c.fallback);
        // The body also holds paragraph set-up before the text, so the expected part is searched
        // for, not compared with the whole.
        EXPECT_NE(body.find(c.expected), std::string::npos) << body;
    }
}

struct LinkCase {
    const char* name;
    std::string html;
    // Ranges include start and exclude end: ab at the beginning of the text is 0 to 2.
    std::vector<HtmlLink> links;
};

// Positions count UTF-16 units of the control's text: one for each paragraph end, line
// break, tab and cell end, two for each table row's start and end marks.
TEST(HtmlToRtf, LinksKnowWhereTheirTextLands) {
    // In the second-row case the first row's start mark takes 0 and 1, a is 2, its cell end 3, the
    // row's end mark 4 and 5, the next start mark 6 and 7, so b lands at 8. A list item's bullet
    // and tab take two units before its text. In the last address &amp; is resolved, but &copy
    // followed by an equals sign stays as written, or query parameters would turn into symbols.
    const std::vector<LinkCase> cases = {
        {"plain", "<a href=\"http://a/\">ab</a>", {{0, 2, "http://a/"}}},
        {"after text and a space", "x <a href=u>ab</a> y", {{2, 4, "u"}}},
        {"spaces inside belong to the link", "<a href=u>a  b</a>", {{0, 3, "u"}}},
        {"paragraphs and breaks", "<p>x</p><p>y<br><a href=u>z</a>", {{4, 5, "u"}}},
        {"list markers", "<ul><li><a href=u>z</a></ul>", {{2, 3, "u"}}},
        {"characters beyond the BMP take two", "&#x1F600;<a href=u>x</a>", {{2, 3, "u"}}},
        {"table cells", "<table><tr><td>a<td><a href=u>b</a></table>", {{4, 5, "u"}}},
        {"second row", "<table><tr><td>a<tr><td><a href=u>b</a></table>", {{8, 9, "u"}}},
        {"after a table", "<table><tr><td>a</table><a href=u>b</a>", {{6, 7, "u"}}},
        {"split by a paragraph", "<a href=u><p>a</p><p>b</p></a>", {{0, 1, "u"}, {2, 3, "u"}}},
        {"adjacent links stay apart", "<a href=u>a</a><a href=v>b</a>", {{0, 1, "u"}, {1, 2, "v"}}},
        {"anchors and empty links are none", "<a name=top>x</a><a href=u></a><a href=v><img alt=\"\"></a>", {}},
        {"address trimmed, entities resolved", "<a href=\" http://h/?a=1&amp;b=2&copy=3 \">x</a>",
         {{0, 1, "http://h/?a=1&b=2&copy=3"}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HtmlLink> links = HtmlToRtf(c.html).links;
        // ASSERT, because the loop below uses the same index for both lists and would read past
        // the end of the shorter one.
        ASSERT_EQ(links.size(), c.links.size());
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].start, c.links[i].start) << i;
            EXPECT_EQ(links[i].end, c.links[i].end) << i;
            EXPECT_EQ(links[i].url, c.links[i].url) << i;
        }
    }
}

// The link colour is an ordinary entry of the colour table, here the first. Underline and colour
// must both be taken back after the link, or the y would look like part of it.
TEST(HtmlToRtf, LinksAreUnderlinedInTheLinkColour) {
    std::string rtf = HtmlToRtf("<a href=u>x</a>y").rtf;
    EXPECT_NE(rtf.find("\\red0\\green0\\blue255;"), std::string::npos);
    EXPECT_NE(Body(rtf).find("\\ul\\cf1 x\\ulnone\\cf0 y"), std::string::npos);
}

// Documents built to make output grow faster than input must not.
TEST(HtmlToRtf, OutputStaysLinearInTheInput) {
    auto repeat = [](const std::string& unit, size_t times) {
        std::string s;
        for (size_t i = 0; i < times; ++i) s += unit;
        return s;
    };
    // The documents grow in different ways: short tags that each need a long paragraph or row
    // set-up, rows left open, formatting that piles up unclosed, and blocks and lists nested
    // thousands deep.
    const std::vector<std::string> documents = {
        repeat("<li>", 20000),
        repeat("<td>", 20000),
        "<table>" + repeat("<tr><td>x", 5000),
        repeat("<b><i><u><font size=7 color=red face=x>", 5000) + "x",
        repeat("<div>", 100000) + "x" + repeat("</div>", 100000),
        repeat("<ol><li>", 3000),
        repeat("<p>&#x1F600;", 10000),
        "<pre>" + repeat("\n", 50000) + "x",
        repeat("<hr>", 20000),
    };
    for (const std::string& html : documents) {
        RtfDocument d = HtmlToRtf(html);
        // The 4,096 leave room for the header, which even a tiny document needs. 20,000 times <li>
        // are 80,000 bytes, so each four-byte tag may cost 128 bytes; a cost that rose with the
        // depth of nesting would soon exceed that.
        EXPECT_LT(d.rtf.size(), 32 * html.size() + 4096) << html.substr(0, 40);
        EXPECT_TRUE(BalancedGroups(d.rtf)) << html.substr(0, 40);
    }
}

}  // namespace

namespace {

std::string Repeat(const std::string& unit, size_t times) {
    std::string s;
    s.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// A linear congruential generator with a fixed seed gives the same bytes on every run, so a
// failure can be repeated.
std::string RandomBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1103515245u + 12345u;
        // This keeps bits 23 to 30. The low bits of such a generator have short periods; the
        // lowest merely alternates between 0 and 1.
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

// The longest stretch of the body between hard breaks (paragraph and line ends, cells).
size_t LongestLine(const std::string& body) {
    size_t longest = 0, length = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            // Bare line ends and braces are RTF syntax and not shown; a brace of the text arrives
            // escaped, as \{.
            if (body[i] != '\r' && body[i] != '\n' && body[i] != '{' && body[i] != '}') ++length;
            continue;
        }
        size_t end = i + 1;
        while (end < body.size() && ((body[end] >= 'a' && body[end] <= 'z'))) ++end;
        // The word is empty when no letter follows the backslash, as in \{ or \\.
        std::string_view word(body.data() + i + 1, end - i - 1);
        if (word == "par" || word == "line" || word == "cell" || word == "row") length = 0;
        else if (word == "u") ++length;  // one character, its fallback '?' aside
        else if (word.empty()) ++length, ++end;  // an escaped symbol
        if (!word.empty()) {  // its number and delimiting blank, and a character's fallback
            while (end < body.size() && (body[end] == '-' || (body[end] >= '0' && body[end] <= '9'))) ++end;
            if (end < body.size() && body[end] == (word == "u" ? '?' : ' ')) ++end;
        }
        longest = std::max(longest, length);
        // The loop's own increment then lands on the first character not yet consumed.
        i = end - 1;
    }
    return longest;
}

// Cells defined by the widest row.
size_t WidestRow(const std::string& rtf) {
    size_t widest = 0;
    for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 1)) {
        // A row's definition ends at the \pard of its first cell, so the \cellx words before it
        // belong to this row: \trowd\trgaph108\cellx4200\cellx8400\pard counts as 2.
        size_t end = rtf.find("\\pard", at);
        size_t cells = 0;
        // The loop also ends when no \cellx is left, since npos is not below end, not even when
        // end is npos itself.
        for (size_t c = rtf.find("\\cellx", at); c < end; c = rtf.find("\\cellx", c + 1)) ++cells;
        widest = std::max(widest, cells);
    }
    return widest;
}

const std::string kCutNote = "\\u8230? The rest of the document is too long to be shown here.";

}  // namespace

// What the rich-text control is given stays small whatever the document: its loading time
// and memory grow with every character, table row and cell, and with the square of a line's
// length, so a document of megabytes (or a binary file) is cut with a note, long lines are
// broken and wide rows continue below.
TEST(HtmlToRtf, HostileDocumentsGiveBoundedRtf) {
    struct Hostile {
        const char* name;
        std::string html;
        // Whether the note about the cut must appear.
        bool cut;
    };
    // Size alone does not cause a cut: script text is not shown, and 400,000 nested tags hold a
    // single x, so these two carry no note. A tag that is never closed is shown as text, so its
    // 4,194,304 letters do count.
    const std::vector<Hostile> documents = {
        {"random bytes", RandomBytes(4 << 20), true},
        {"random bytes read as UTF-8", "<meta charset=utf-8>" + RandomBytes(4 << 20), true},
        {"a line without blanks", Repeat("x", 4 << 20), true},
        {"one paragraph of words", "<p>" + Repeat("abcdef ", 600000), true},
        {"many short paragraphs", Repeat("<p>Text.", 400000), true},
        {"table rows of one cell", "<table>" + Repeat("<tr><td>x", 400000), true},
        {"one row of many cells", "<table><tr>" + Repeat("<td>x", 400000), true},
        {"links", Repeat("<a href=u>x</a> ", 400000), true},
        {"line breaks", Repeat("<br>", 1 << 20), true},
        {"preformatted newlines", "<pre>" + Repeat("\n", 1 << 20) + "x", true},
        {"hidden text", "<script>" + RandomBytes(4 << 20), false},
        {"nested tags", Repeat("<div><b>", 400000) + "x", false},
        {"a tag never closed", "<a href=\"" + Repeat("x", 4 << 20), true},
    };
    for (const Hostile& d : documents) {
        SCOPED_TRACE(d.name);
        RtfDocument document = HtmlToRtf(d.html);
        std::string body = Body(document.rtf);
        // A fixed ceiling, unlike the bound of the linear test above, which rises with the input.
        EXPECT_LT(document.rtf.size(), 4u << 20);
        // The document of links holds 400,000 of them, so the list has to stop growing along with
        // the text.
        EXPECT_LE(document.links.size(), 100000u);
        EXPECT_TRUE(BalancedGroups(document.rtf));
        EXPECT_LE(LongestLine(body), 2048u + 512u);
        // The single row of 400,000 cells has to be split to stay within this.
        EXPECT_LE(WidestRow(document.rtf), 63u);
        // Both sides are truth values, so a note where none belongs fails as well as a missing
        // one. The std::min keeps the start of the printed tail from wrapping below zero when the
        // body is shorter than 200 bytes.
        EXPECT_EQ(body.find(kCutNote) != std::string::npos, d.cut) << body.substr(body.size() - std::min<size_t>(body.size(), 200));
    }
}

// Below the bounds nothing changes: a long paragraph breaks at the blank after 2,048
// characters and nowhere else, a short one not at all, and a document that ends just below
// the cut has no note.
TEST(HtmlToRtf, BoundsLeaveOrdinaryDocumentsAlone) {
    std::string paragraph = Repeat("abcdefg ", 200);  // 1,600 characters
    std::string body = BodyOf("<p>" + paragraph + "</p>");
    EXPECT_EQ(body.find("\\line"), std::string::npos);
    EXPECT_EQ(body.find(kCutNote), std::string::npos);

    std::string longer = BodyOf("<p>" + Repeat("abcdefg ", 300) + "</p>");  // 2,400 characters
    size_t lineAt = longer.find("\\line");
    // ASSERT, because the position is used for arithmetic below, and substr would throw for one
    // derived from npos.
    ASSERT_NE(lineAt, std::string::npos);
    EXPECT_EQ(longer.find("\\line", lineAt + 1), std::string::npos);
    // The eight characters before the break are the blank in front of a word and its seven
    // letters. Had the blank after the word been kept, they would be "abcdefg " instead.
    EXPECT_EQ(longer.substr(lineAt - 8, 8), " abcdefg") << "the break takes the place of a blank";

    std::string justBelow = BodyOf(Repeat("<p>abcdefghi", 9000));  // 90,000 characters and paragraph ends
    EXPECT_EQ(justBelow.find(kCutNote), std::string::npos);

    std::string row = BodyOf("<table><tr>" + Repeat("<td>x", 63) + "</table>");
    EXPECT_EQ(WidestRow(row), 63u);
    // This looks for a second \row. The \trowd of the definition does not match, as a t follows
    // its backslash.
    EXPECT_EQ(row.find("\\row", row.find("\\row") + 1), std::string::npos) << "63 cells stay one row";
}
