/*
 * Converts an HTML document to RTF in one pass over its tokens, and collects the ranges of text
 * that are links. Each open element is a copy of its parent with its own changes, so closing it
 * brings the parent's formatting back. Paragraph breaks, spaces, newlines and list markers are
 * first only noted and are written when visible text follows; that is how blank runs collapse.
 * Text goes through Visible, which settles these pending things in a fixed order before it writes
 * a character. Inside a table, paragraphs turn into lines of the current cell.
 */
#include "platform/webview/HtmlToRtf.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "platform/DocumentBounds.h"
#include "platform/webview/HtmlCharset.h"
#include "platform/webview/HtmlCss.h"
#include "platform/webview/HtmlTokenizer.h"
#include "platform/webview/RtfWriter.h"

namespace {

// H1 to H6 must stay consecutive and in order, as IsHeading tests a range and the heading sizes
// are indexed by distance from H1. HeadOnly must stay last, because it sizes the array of open
// counts.
enum class Tag : uint8_t {
    Unknown, A, Address, B, Big, Blockquote, Body, Br, Caption, Center, Cite, Code, Dd, Del, Dfn,
    Dir, Div, Dl, Dt, Em, Font, Form, H1, H2, H3, H4, H5, H6, Head, Hr, I, Img, Ins, Kbd, Li,
    Listing, Menu, Ol, P, Plaintext, Pre, S, Samp, Script, Small, Strike, Strong, Style, Sub, Sup,
    Table, Td, Template, Th, Title, Tr, Tt, U, Ul, Var, Xmp, Void, HeadOnly
};

struct TagName {
    const char* name;
    Tag tag;
};

// Sorted by name. Void: elements that never have contents. HeadOnly: what may stand in the
// head without ending it.
constexpr TagName kTags[] = {
    {"a", Tag::A}, {"address", Tag::Address}, {"area", Tag::Void}, {"b", Tag::B},
    {"base", Tag::Void}, {"basefont", Tag::Void}, {"big", Tag::Big}, {"blockquote", Tag::Blockquote},
    {"body", Tag::Body}, {"br", Tag::Br}, {"caption", Tag::Caption}, {"center", Tag::Center},
    {"cite", Tag::Cite}, {"code", Tag::Code}, {"col", Tag::Void}, {"dd", Tag::Dd}, {"del", Tag::Del},
    {"dfn", Tag::Dfn}, {"dir", Tag::Dir}, {"div", Tag::Div}, {"dl", Tag::Dl}, {"dt", Tag::Dt},
    {"em", Tag::Em}, {"embed", Tag::Void}, {"font", Tag::Font}, {"form", Tag::Form}, {"h1", Tag::H1},
    {"h2", Tag::H2}, {"h3", Tag::H3}, {"h4", Tag::H4}, {"h5", Tag::H5}, {"h6", Tag::H6},
    {"head", Tag::Head}, {"hr", Tag::Hr}, {"i", Tag::I}, {"img", Tag::Img}, {"input", Tag::Void},
    {"ins", Tag::Ins}, {"kbd", Tag::Kbd}, {"li", Tag::Li}, {"link", Tag::HeadOnly},
    {"listing", Tag::Listing}, {"menu", Tag::Menu}, {"meta", Tag::HeadOnly}, {"ol", Tag::Ol},
    {"p", Tag::P}, {"param", Tag::Void}, {"plaintext", Tag::Plaintext}, {"pre", Tag::Pre},
    {"s", Tag::S}, {"samp", Tag::Samp}, {"script", Tag::Script}, {"small", Tag::Small},
    {"source", Tag::Void}, {"strike", Tag::Strike}, {"strong", Tag::Strong}, {"style", Tag::Style},
    {"sub", Tag::Sub}, {"sup", Tag::Sup}, {"table", Tag::Table}, {"td", Tag::Td},
    {"template", Tag::Template}, {"th", Tag::Th}, {"title", Tag::Title}, {"tr", Tag::Tr},
    {"track", Tag::Void}, {"tt", Tag::Tt}, {"u", Tag::U}, {"ul", Tag::Ul}, {"var", Tag::Var},
    {"wbr", Tag::Void}, {"xmp", Tag::Xmp},
};

// A binary search over names in lower case; an entry out of order in the table could be missed.
// Unknown names share one tag, so they are told apart by Element::name.
Tag LookupTag(std::string_view name) {
    auto it = std::lower_bound(std::begin(kTags), std::end(kTags), name,
                               [](const TagName& t, std::string_view n) { return t.name < n; });
    return (it != std::end(kTags) && it->name == name) ? it->tag : Tag::Unknown;
}

bool IsHeading(Tag t) { return t >= Tag::H1 && t <= Tag::H6; }
bool IsList(Tag t) { return t == Tag::Ul || t == Tag::Ol || t == Tag::Dir || t == Tag::Menu; }
bool IsCell(Tag t) { return t == Tag::Td || t == Tag::Th; }
// Blocks are the elements on which the align attribute and text-align take effect.
bool IsBlock(Tag t) {
    switch (t) {
    case Tag::Address: case Tag::Blockquote: case Tag::Center: case Tag::Dd: case Tag::Dir:
    case Tag::Div: case Tag::Dl: case Tag::Dt: case Tag::Form: case Tag::Li: case Tag::Listing:
    case Tag::Menu: case Tag::Ol: case Tag::P: case Tag::Plaintext: case Tag::Pre: case Tag::Ul:
    case Tag::Xmp: case Tag::Table: case Tag::Caption: case Tag::Tr: case Tag::Td: case Tag::Th:
        return true;
    default:
        return IsHeading(t);
    }
}
// Blocks that end an open paragraph when they start.
bool ClosesParagraph(Tag t) { return IsBlock(t) && !IsCell(t) && t != Tag::Tr && t != Tag::Caption; }

// Elements nested deeper are not opened; their text takes the format of the innermost open one.
constexpr size_t kMaxDepth = 256;
// The control's text is cut after this many characters, with a note that it goes on.
using bounds::kCutNote;
using bounds::kMaxShownCharacters;
constexpr int kParagraphSpace = 240;  // twips: one line of the 12 pt body text
// In twips, 1440 to the inch: each list level moves in by half an inch, and the marker hangs a
// quarter inch to the left of the text.
constexpr int kListIndent = 720;
constexpr int kMarkerWidth = 360;
// Ten levels; deeper nesting stays at this indent, so the text does not run out of the page.
constexpr int kMaxIndent = 10 * kListIndent;
// From 24 pt for h1 down to 8 pt for h6.
constexpr uint16_t kHeadingHalfPoints[6] = {48, 36, 28, 24, 20, 16};
constexpr RgbColor kLinkColor{0, 0, 255};

// The state of one open element. StartTag copies the parent's whole, so fields such as link,
// indent and hidden reach all descendants without a search up the stack.
struct Element {
    Tag tag = Tag::Body;
    std::string name;  // unknown elements only, to match their end tags
    CharFormat chars;
    TextAlign align = TextAlign::Left;
    int indent = 0;
    int link = -1;  // index into the document's addresses
    // Lists open around this point, counting the element itself if it is a list.
    int listDepth = 0;
    bool preformatted = false;
    bool hidden = false;
    // Lists: numbering style ('1', 'a', 'A', 'i', 'I', or 'd', 'c', 's' for bullets) and
    // the number of the next item.
    char numbering = '1';
    // Kept in the list's own element on the stack, so a nested list does not disturb the count of
    // the outer one.
    long next = 1;
};

// Takes the largest value that still fits, again and again; the pairs such as cm and iv spare any
// subtraction rule. 1994 gives m, cm, xc, iv: "mcmxciv".
std::string Roman(long n, bool upper) {
    static constexpr struct { int value; const char* digits; } kRoman[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto& r : kRoman)
        for (; n >= r.value; n -= r.value) out += r.digits;
    if (upper)
        for (char& c : out) c = static_cast<char>(c - 32);
    return out;
}

// Letters have no zero, hence n - 1 at each step: 26 gives z, and 28 gives b, then a in front of
// it: "ab".
std::string Alphabetic(long n, bool upper) {
    std::string out;
    for (; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26));
    return out;
}

// Numbers that letters or Roman numerals cannot express, such as 0, negatives or 4000 in Roman,
// are written in decimal.
std::string ItemNumber(long n, char style) {
    if (n > 0 && (style == 'a' || style == 'A')) return Alphabetic(n, style == 'A') + ".";
    if (n > 0 && n < 4000 && (style == 'i' || style == 'I')) return Roman(n, style == 'I') + ".";
    return std::to_string(n) + ".";
}

// Reads leading digits, so "3px" gives 3; text that starts with no number gives the fallback. The
// clamp keeps later additions far from overflow.
long ParseLong(const std::string& text, long fallback) {
    const char* s = text.c_str();
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s) return fallback;
    return std::clamp(v, -1000000L, 1000000L);
}

// nullopt leaves the alignment that the element inherited.
std::optional<TextAlign> ParseAlign(std::string_view text) {
    std::string a = LowerCaseAscii(TrimAscii(text));
    if (a == "left") return TextAlign::Left;
    if (a == "center" || a == "middle") return TextAlign::Center;
    if (a == "right") return TextAlign::Right;
    if (a == "justify") return TextAlign::Justify;
    return std::nullopt;
}

// Holds the state of one conversion and is used for a single document. The bottom element of
// stack_ is never popped, so Top() is valid throughout Run; the searches through the stack stop
// above it.
class Converter {
public:
    explicit Converter(int tableWidth) : out_(tableWidth) {}
    RtfDocument Run(std::string_view html, std::string_view declaredCharset, HtmlCharset fallback);

private:
    const Element& Top() const { return stack_.back(); }
    void StartTag(const HtmlToken& token);
    void EndTag(const HtmlToken& token);
    void Text(std::string_view text);
    void Visible(uint32_t cp, const CharFormat& format, int link);
    void ApplyAttributes(Element& e, const HtmlToken& token);
    void Push(Element&& e);
    void PopTo(size_t index);
    void Close(const Element& e);
    bool CloseOpen(Tag tag, std::initializer_list<Tag> boundaries);
    bool Full();
    void NoteCut();

    void EnsureParagraph();
    void BreakParagraph(int spaceAfter);
    void LineBreak();
    void FlushNewlines();
    void Rule();
    void SetLink(int link);
    void EndLinkRange();

    void OpenRow();
    void CloseRow();
    void OpenCell(TextAlign align);
    void CloseCell();

    RtfWriter out_;
    std::vector<Element> stack_;
    // Kept in step by Push and PopTo; it answers "is one open at all" without walking the stack.
    // The bottom element is not counted.
    std::array<int, static_cast<size_t>(Tag::HeadOnly) + 1> openCount_{};  // open elements by tag
    // One entry for each link element with an href; Element::link is an index into it.
    std::vector<std::string> addresses_;
    std::vector<HtmlLink> links_;
    // The address index of the range now growing at the end of links_, or -1 when none is open.
    int linkInRange_ = -1;
    bool cut_ = false;  // the shown text reached its bound before the document's end

    // True between BeginParagraph and EndParagraph for text outside tables; text in cells goes by
    // cellOpen_.
    bool paragraphOpen_ = false;
    bool anyParagraph_ = false;
    // Space owed before the next paragraph. Neighbouring breaks leave the larger of their spaces,
    // not the sum.
    int pendingSpace_ = 0;
    // Whitespace counts only after text on the same line, so leading blanks vanish.
    bool lineHasText_ = false;
    // A run of whitespace waits here with the format and link it stood in, and is dropped if the
    // line ends first.
    bool spacePending_ = false;
    CharFormat spaceFormat_;
    int spaceLink_ = -1;
    bool skipNewline_ = false;  // the newline right after <pre> is not shown
    // Newlines of preformatted text not yet written; a paragraph break discards them.
    int pendingNewlines_ = 0;
    // The bullet or number of an item that has shown nothing yet; empty when none is waiting.
    std::string marker_;
    CharFormat markerFormat_;

    int tableDepth_ = 0;  // only the outermost table becomes a table; inner ones are flattened
    bool tableBorders_ = false;
    bool tableStarted_ = false;  // the outer table has a row
    bool rowOpen_ = false;
    bool cellOpen_ = false;
    // A paragraph has ended inside the cell; the line break is written only if more text follows,
    // so a cell gets no blank last line.
    bool cellLinePending_ = false;
};

RtfDocument Converter::Run(std::string_view html, std::string_view declaredCharset, HtmlCharset fallback) {
    std::string utf8 = DecodeHtmlToUtf8(html, DetectHtmlCharset(html, declaredCharset, fallback));
    stack_.reserve(64);
    // The bottom element carries the document's default format.
    stack_.emplace_back();
    HtmlTokenizer tokenizer(utf8);
    HtmlToken token;
    while (!cut_ && tokenizer.Next(token)) {
        switch (token.kind) {
        case HtmlToken::Text: Text(token.text); break;
        case HtmlToken::StartTag: StartTag(token); break;
        case HtmlToken::EndTag: EndTag(token); break;
        case HtmlToken::End: break;
        }
        // Reaching the bound is a cut only if something follows, so one more token is asked for.
        // When there is one it is given up, as cut_ ends the loop.
        if (out_.Position() >= kMaxShownCharacters) cut_ = cut_ || tokenizer.Next(token);
    }
    // Closing what is still open ends the cells and rows of an unfinished table before the note is
    // written.
    PopTo(1);
    EndLinkRange();
    if (cut_) NoteCut();
    return RtfDocument{out_.Finish(), std::move(links_)};
}

// Whether the text has reached its bound; what would follow is cut.
bool Converter::Full() {
    if (out_.Position() >= kMaxShownCharacters) cut_ = true;
    return cut_;
}

// Writes straight to out_, since Text() shows nothing once the bound is reached.
void Converter::NoteCut() {
    BreakParagraph(kParagraphSpace);
    ParaFormat paragraph;
    paragraph.spaceBefore = anyParagraph_ ? pendingSpace_ : 0;
    out_.BeginParagraph(paragraph);
    CharFormat note;
    note.italic = true;
    out_.Text(kCutNote, note);
    out_.EndParagraph();
}

// Called after the tag's own formatting is set, so a style can undo it: font-weight:normal on a b
// element gives plain text. The style comes after the align attribute and wins over it.
void Converter::ApplyAttributes(Element& e, const HtmlToken& token) {
    bool block = IsBlock(e.tag);
    if (const std::string* align = token.Attribute("align"); align && block)
        if (auto a = ParseAlign(*align)) e.align = *a;
    const std::string* style = token.Attribute("style");
    if (!style) return;
    ForEachCssDeclaration(*style, [&](std::string_view property, std::string_view value) {
        std::string v = LowerCaseAscii(value);
        if (property == "color") {
            if (auto c = ParseHtmlColor(value)) e.chars.color = out_.Color(*c);
        } else if (property == "font-weight") {
            // Strings of three characters compare in the same order as the numbers they spell, so
            // "700" falls between "600" and "900".
            if (v == "bold" || v == "bolder" || (v.size() == 3 && v >= "600" && v <= "900")) e.chars.bold = true;
            else if (v == "normal" || v == "lighter" || (v.size() == 3 && v >= "100" && v <= "500")) e.chars.bold = false;
        } else if (property == "font-style") {
            if (v == "italic" || v == "oblique") e.chars.italic = true;
            else if (v == "normal") e.chars.italic = false;
        } else if (property == "text-decoration" || property == "text-decoration-line") {
            // "none" is handled first, so that lines named in the same value are still drawn.
            if (v.find("none") != std::string::npos) e.chars.underline = e.chars.strike = false;
            if (v.find("underline") != std::string::npos) e.chars.underline = true;
            if (v.find("line-through") != std::string::npos) e.chars.strike = true;
        } else if (property == "text-align") {
            if (auto a = ParseAlign(v); a && block) e.align = *a;
        } else if (property == "font-size") {
            // Relative sizes are taken from the size the element has by now, the tag's own size
            // included: 50% on an h1 gives 24 from 48.
            if (auto size = ParseCssFontSize(v, e.chars.halfPoints)) e.chars.halfPoints = static_cast<uint16_t>(*size);
        } else if (property == "font-family") {
            // Passes the original value, not the lowered copy, so the face name keeps its
            // capitals.
            e.chars.font = out_.Font(FirstFontFamily(value));
        }
    });
}

// Closes the innermost open `tag` unless one of `boundaries` is found first.
bool Converter::CloseOpen(Tag tag, std::initializer_list<Tag> boundaries) {
    if (openCount_[static_cast<size_t>(tag)] == 0) return false;
    for (size_t i = stack_.size(); i-- > 1;) {
        Tag t = stack_[i].tag;
        if (t == tag) {
            PopTo(i);
            return true;
        }
        if (std::find(boundaries.begin(), boundaries.end(), t) != boundaries.end()) return false;
    }
    return false;
}

// Works in a fixed order: elements that this tag implicitly ends are closed, tags without contents
// are dealt with, and then a copy of the innermost element is changed and pushed. The copy must
// come after the closing, or it would inherit from an element that has just ended.
void Converter::StartTag(const HtmlToken& token) {
    Tag tag = LookupTag(token.name);
    if (Top().tag == Tag::Head && tag != Tag::Title && tag != Tag::Script && tag != Tag::Style &&
        tag != Tag::HeadOnly && tag != Tag::Void && tag != Tag::Template)
        PopTo(stack_.size() - 1);
    // Also closes whatever is still open inside the head, such as an unfinished title, which would
    // otherwise hide the body.
    if (tag == Tag::Body) CloseOpen(Tag::Head, {});

    // Implied end tags, as browsers apply them.
    if (ClosesParagraph(tag)) CloseOpen(Tag::P, {Tag::Td, Tag::Th, Tag::Table, Tag::Caption});
    // The list tags are boundaries, so the first item of a nested list does not close the outer
    // item that holds it.
    if (tag == Tag::Li) CloseOpen(Tag::Li, {Tag::Ul, Tag::Ol, Tag::Dir, Tag::Menu, Tag::Td, Tag::Th, Tag::Table});
    // Either kind may be the one open, and each ends the other.
    if (tag == Tag::Dt || tag == Tag::Dd) {
        if (!CloseOpen(Tag::Dt, {Tag::Dl, Tag::Td, Tag::Th, Tag::Table})) CloseOpen(Tag::Dd, {Tag::Dl, Tag::Td, Tag::Th, Tag::Table});
    }
    // The previous cell must be closed before its row is; a cell of an outer table lies beyond the
    // Table boundary and stays open.
    if (IsCell(tag) || tag == Tag::Tr) {
        if (!CloseOpen(Tag::Td, {Tag::Tr, Tag::Table})) CloseOpen(Tag::Th, {Tag::Tr, Tag::Table});
    }
    if (tag == Tag::Tr) CloseOpen(Tag::Tr, {Tag::Table});
    if (tag == Tag::A) CloseOpen(Tag::A, {Tag::Td, Tag::Th, Tag::Table});
    if (IsHeading(tag) && IsHeading(Top().tag)) PopTo(stack_.size() - 1);

    switch (tag) {
    case Tag::Br: LineBreak(); return;
    case Tag::Hr: Rule(); return;
    case Tag::Img: {
        const std::string* alt = token.Attribute("alt");
        // An empty alt shows nothing; only a missing one gives the placeholder.
        Text(alt ? *alt : std::string("[image]"));
        return;
    }
    case Tag::Void: case Tag::HeadOnly: return;
    case Tag::Body:
        if (const std::string* text = token.Attribute("text"))
            if (auto c = ParseHtmlColor(*text)) stack_[0].chars.color = out_.Color(*c);
        // The body is not pushed, so its end tag finds nothing to close and text after it is still
        // shown.
        return;
    default: break;
    }
    // No end tag will come for such an element. On known tags the slash is ignored and the element
    // opens.
    if (token.selfClosing && tag == Tag::Unknown) return;
    // Must come before the switch below: the table case raises tableDepth_, which is lowered only
    // when a pushed element is closed.
    if (stack_.size() >= kMaxDepth) return;

    // Everything not changed below is inherited.
    Element e = Top();
    e.tag = tag;
    if (tag == Tag::Unknown) e.name = token.name;
    else e.name.clear();
    CharFormat& c = e.chars;
    switch (tag) {
    case Tag::B: case Tag::Strong: c.bold = true; break;
    case Tag::I: case Tag::Em: case Tag::Cite: case Tag::Dfn: case Tag::Var: c.italic = true; break;
    case Tag::U: case Tag::Ins: c.underline = true; break;
    case Tag::S: case Tag::Strike: case Tag::Del: c.strike = true; break;
    // A fifth up and a sixth down, in whole half-points: 24 becomes 28 or 20. The bounds stop
    // repeated nesting at 200 pt and 4 pt.
    case Tag::Big: c.halfPoints = static_cast<uint16_t>(std::min(400, c.halfPoints * 6 / 5)); break;
    case Tag::Small: c.halfPoints = static_cast<uint16_t>(std::max(8, c.halfPoints * 5 / 6)); break;
    case Tag::Sub: c.vertical = VerticalPosition::Subscript; break;
    case Tag::Sup: c.vertical = VerticalPosition::Superscript; break;
    case Tag::Code: case Tag::Tt: case Tag::Kbd: case Tag::Samp: c.font = RtfWriter::kMonospaceFont; break;
    case Tag::Font:
        if (const std::string* color = token.Attribute("color"))
            if (auto rgb = ParseHtmlColor(*color)) c.color = out_.Color(*rgb);
        if (const std::string* size = token.Attribute("size"))
            if (auto s = ParseFontSizeAttribute(*size)) c.halfPoints = static_cast<uint16_t>(LegacyFontHalfPoints(*s));
        if (const std::string* face = token.Attribute("face")) c.font = out_.Font(FirstFontFamily(*face));
        break;
    case Tag::A:
        // Without an href the element is a mere anchor and its text keeps the surrounding look.
        if (const std::string* href = token.Attribute("href")) {
            e.link = static_cast<int>(addresses_.size());
            addresses_.emplace_back(TrimAscii(*href));
            c.underline = true;
            c.color = out_.Color(kLinkColor);
        }
        break;
    case Tag::P: BreakParagraph(kParagraphSpace); break;
    case Tag::Div: case Tag::Form: BreakParagraph(0); break;
    case Tag::Center: BreakParagraph(0); e.align = TextAlign::Center; break;
    case Tag::Address: BreakParagraph(0); c.italic = true; break;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
        BreakParagraph(kParagraphSpace);
        c.bold = true;
        c.halfPoints = kHeadingHalfPoints[static_cast<int>(tag) - static_cast<int>(Tag::H1)];
        break;
    case Tag::Ul: case Tag::Ol: case Tag::Dir: case Tag::Menu: {
        // Only an outermost list is set off by space; listDepth still counts the lists outside
        // this one.
        BreakParagraph(e.listDepth == 0 ? kParagraphSpace : 0);
        e.indent = std::min(kMaxIndent, e.indent + kListIndent);
        ++e.listDepth;
        // Bullets go round by depth: disc, circle, square, then disc again at the fourth level.
        e.numbering = tag == Tag::Ol ? '1' : "dcs"[(e.listDepth - 1) % 3];
        if (const std::string* type = token.Attribute("type")) {
            std::string t = LowerCaseAscii(*type);
            // Tested in its original case, because a and A, or i and I, are different styles.
            if (tag == Tag::Ol && type->size() == 1 && std::string_view("1aAiI").find((*type)[0]) != std::string_view::npos)
                e.numbering = (*type)[0];
            else if (t == "disc" || t == "circle" || t == "square") e.numbering = t[0] == 'd' ? 'd' : t[0];
        }
        const std::string* start = token.Attribute("start");
        e.next = start ? ParseLong(*start, 1) : 1;
        break;
    }
    case Tag::Li: {
        BreakParagraph(0);
        Element* list = nullptr;
        // The innermost open list owns the item. The pointer stays good until Push, which may move
        // the stack's elements.
        for (size_t i = stack_.size(); i-- > 1;)
            if (IsList(stack_[i].tag)) { list = &stack_[i]; break; }
        char style = list ? list->numbering : 'd';
        if (style == 'd' || style == 'c' || style == 's') {
            marker_ = style == 'd' ? "\xE2\x80\xA2" : style == 'c' ? "\xE2\x97\xA6" : "\xE2\x96\xAA";
        } else {
            // A value renumbers the list from here on: with value 10 this item is 10 and the next
            // one 11. `list` is not null here, as an item without a list has style 'd'.
            if (const std::string* value = token.Attribute("value")) list->next = ParseLong(*value, list->next);
            marker_ = ItemNumber(list->next, style);
            list->next = std::min(list->next + 1, 1000000L);
        }
        // An item outside any list has no indent yet, and its hanging marker needs one.
        if (!list) e.indent = std::min(kMaxIndent, e.indent + kListIndent);
        // Taken before the item's own style is applied, so the marker looks like the text around
        // the item.
        markerFormat_ = c;
        markerFormat_.underline = markerFormat_.strike = false;
        break;
    }
    case Tag::Dl: BreakParagraph(kParagraphSpace); break;
    case Tag::Dt: BreakParagraph(0); break;
    case Tag::Dd: BreakParagraph(0); e.indent = std::min(kMaxIndent, e.indent + kListIndent); break;
    case Tag::Pre: case Tag::Listing: case Tag::Xmp: case Tag::Plaintext:
        BreakParagraph(kParagraphSpace);
        c.font = RtfWriter::kMonospaceFont;
        e.preformatted = true;
        skipNewline_ = true;
        break;
    case Tag::Blockquote:
        BreakParagraph(kParagraphSpace);
        e.indent = std::min(kMaxIndent, e.indent + kListIndent);
        break;
    case Tag::Table:
        BreakParagraph(0);
        e.align = TextAlign::Left;
        if (++tableDepth_ == 1) {
            const std::string* border = token.Attribute("border");
            // A border attribute without a number counts as 1; only zero or less means no lines.
            tableBorders_ = border && ParseLong(*border, 1) > 0;
            rowOpen_ = cellOpen_ = tableStarted_ = false;
        }
        break;
    case Tag::Tr:
        // Ends a row that loose text may have opened before this one.
        if (tableDepth_ == 1) CloseRow(), OpenRow();
        else BreakParagraph(0);
        break;
    case Tag::Td: case Tag::Th:
        if (tag == Tag::Th) c.bold = true, e.align = TextAlign::Center;
        else e.align = TextAlign::Left;
        // The alignment is fixed when the cell begins, so the attributes are applied before
        // OpenCell and not at the common end of this method.
        ApplyAttributes(e, token);
        if (tableDepth_ == 1) {
            CloseCell();
            OpenCell(e.align);
        } else if (lineHasText_) {
            // Cells of an inner table run on in one line, parted by a space.
            spacePending_ = true, spaceFormat_ = Top().chars, spaceLink_ = -1;
        }
        Push(std::move(e));
        return;
    case Tag::Head: case Tag::Title: case Tag::Script: case Tag::Style: case Tag::Template:
        // Descendants copy the flag, so nothing inside these elements is shown.
        e.hidden = true;
        break;
    default: break;
    }
    ApplyAttributes(e, token);
    Push(std::move(e));
}

void Converter::Push(Element&& e) {
    ++openCount_[static_cast<size_t>(e.tag)];
    stack_.push_back(std::move(e));
}

void Converter::EndTag(const HtmlToken& token) {
    Tag tag = LookupTag(token.name);
    // A br end tag breaks the line just as the start tag does.
    if (tag == Tag::Br) return LineBreak();
    if (tag == Tag::Void || tag == Tag::HeadOnly || tag == Tag::Img || tag == Tag::Hr) return;
    if (openCount_[static_cast<size_t>(tag)] == 0) {
        if (tag == Tag::P) BreakParagraph(kParagraphSpace);  // a stray </p> still ends a paragraph
        return;
    }
    for (size_t i = stack_.size(); i-- > 1;) {
        const Element& e = stack_[i];
        // The count covers unknown elements together, so their names decide which one ends.
        if (e.tag == tag && (tag != Tag::Unknown || e.name == token.name)) return PopTo(i);
        // End tags do not reach out of a table cell, nor table parts out of their table.
        bool stop;
        if (tag == Tag::Table) stop = false;
        else if (IsCell(tag) || tag == Tag::Tr || tag == Tag::Caption) stop = e.tag == Tag::Table;
        else stop = IsCell(e.tag) || e.tag == Tag::Caption || e.tag == Tag::Table;
        // So an end tag of bold inside a cell leaves a bold opened around the table alone, while
        // the table's own end tag closes the cells and rows inside it.
        if (stop) break;
    }
    if (tag == Tag::P) BreakParagraph(kParagraphSpace);  // a stray </p> still ends a paragraph
}

// Closes from the innermost outwards, so a cell ends before its row and a row before its table.
// Callers pass at least 1, which keeps the bottom element.
void Converter::PopTo(size_t index) {
    while (stack_.size() > index) {
        Element e = std::move(stack_.back());
        stack_.pop_back();
        --openCount_[static_cast<size_t>(e.tag)];
        Close(e);
    }
}

void Converter::Close(const Element& e) {
    switch (e.tag) {
    case Tag::P: case Tag::Blockquote: case Tag::Dl:
    case Tag::Pre: case Tag::Listing: case Tag::Xmp: case Tag::Plaintext:
        BreakParagraph(kParagraphSpace);
        break;
    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6:
        BreakParagraph(kParagraphSpace / 2);
        break;
    case Tag::Ul: case Tag::Ol: case Tag::Dir: case Tag::Menu:
        // The closing list is counted in its own depth, so 1 here matches the 0 tested when it was
        // opened.
        BreakParagraph(e.listDepth == 1 ? kParagraphSpace : 0);
        break;
    case Tag::Li:
        BreakParagraph(0);
        // An item without text never used its marker; left standing, it would appear before the
        // next text.
        marker_.clear();
        break;
    case Tag::Div: case Tag::Center: case Tag::Address: case Tag::Form: case Tag::Dt: case Tag::Dd:
        BreakParagraph(0);
        break;
    case Tag::Td: case Tag::Th:
        if (tableDepth_ == 1) CloseCell();
        break;
    case Tag::Tr: case Tag::Caption:
        // A caption has no row of its own in HTML; its text opened a row and a cell on demand,
        // which end here.
        if (tableDepth_ == 1) CloseRow();
        else BreakParagraph(0);
        break;
    case Tag::Table:
        if (tableDepth_ == 1) {
            CloseRow();
            paragraphOpen_ = false;
            // A table with rows counts as something before the next paragraph, which therefore
            // gets its space.
            anyParagraph_ = anyParagraph_ || tableStarted_;
            pendingSpace_ = std::max(pendingSpace_, kParagraphSpace / 2);
        } else {
            BreakParagraph(0);
        }
        --tableDepth_;
        break;
    default: break;
    }
}

void Converter::Text(std::string_view text) {
    if (Top().tag == Tag::Head && text.find_first_not_of(" \t\r\n\f") != std::string_view::npos)
        PopTo(stack_.size() - 1);  // text cannot stand in the head: the body has begun
    const Element& e = Top();
    if (e.hidden) return;
    size_t pos = 0;
    if (e.preformatted) {
        while (pos < text.size()) {
            uint32_t cp = NextUtf8(text, pos);
            // Checked with a character in hand, so text that ends exactly at the bound does not
            // count as cut.
            if (Full()) return;
            // CR LF counts as one newline. Skipping the CR here leaves skipNewline_ as it was, so
            // a CR LF pair at the start of the element is dropped whole.
            if (cp == '\r' && pos < text.size() && text[pos] == '\n') continue;
            if (cp == '\n' || cp == '\r') {
                // Shown only when more text follows: the last newline before </pre> is not.
                if (!skipNewline_) ++pendingNewlines_;
            } else if (cp == '\t') {
                EnsureParagraph();
                FlushNewlines();
                EndLinkRange();
                out_.Tab(Top().chars);
            } else {
                Visible(cp, Top().chars, Top().link);
            }
            skipNewline_ = false;
        }
        return;
    }
    while (pos < text.size() && !Full()) {
        uint32_t cp = NextUtf8(text, pos);
        // A no-break space is not in this list, so it is shown as a character and never collapses.
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f') {
            // The first blank of a run decides the format and link of the one space shown.
            if (lineHasText_ && !spacePending_) {
                spacePending_ = true;
                spaceFormat_ = Top().chars;
                spaceLink_ = Top().link;
            }
        } else {
            Visible(cp, Top().chars, Top().link);
        }
    }
}

void Converter::FlushNewlines() {
    for (; pendingNewlines_ > 0 && !Full(); --pendingNewlines_) out_.LineBreak();
}

// The order matters: the paragraph must be open before newlines or a space go into it, and the
// space is written under its own link before the character's link starts.
void Converter::Visible(uint32_t cp, const CharFormat& format, int link) {
    EnsureParagraph();
    FlushNewlines();
    skipNewline_ = false;
    if (spacePending_) {
        spacePending_ = false;
        SetLink(spaceLink_);
        out_.Char(' ', spaceFormat_);
    }
    SetLink(link);
    out_.Char(cp, format);
    // The range grows with each character written, so it ends right after the last visible one.
    if (linkInRange_ >= 0) links_.back().end = out_.Position();
    lineHasText_ = true;
}

// A change of link closes the current range and starts an empty one. A link that runs over several
// paragraphs thus gives several ranges with the same address.
void Converter::SetLink(int link) {
    if (link == linkInRange_) return;
    EndLinkRange();
    if (link < 0) return;
    linkInRange_ = link;
    links_.push_back(HtmlLink{out_.Position(), out_.Position(), addresses_[static_cast<size_t>(link)]});
}

void Converter::EndLinkRange() {
    // Drops a range that never received a character.
    if (linkInRange_ >= 0 && links_.back().end == links_.back().start) links_.pop_back();
    linkInRange_ = -1;
}

// Makes sure there is somewhere to write: the current cell inside a table, a paragraph outside.
// Breaks and markers that were waiting are written here, just before the first text that needs
// them.
void Converter::EnsureParagraph() {
    if (tableDepth_ > 0 && !cellOpen_) OpenCell(Top().align);  // text outside any cell
    if (cellOpen_) {
        if (cellLinePending_) {
            cellLinePending_ = false;
            out_.LineBreak();
        }
    } else if (!paragraphOpen_) {
        const Element& e = Top();
        ParaFormat f;
        f.align = e.align;
        f.leftIndent = e.indent;
        // With an indent of 720 the marker starts at 360, and the tab carries the text to 720,
        // where the wrapped lines also begin.
        if (!marker_.empty()) f.firstIndent = -kMarkerWidth, f.tabStop = e.indent;
        f.spaceBefore = anyParagraph_ ? pendingSpace_ : 0;
        out_.BeginParagraph(f);
        paragraphOpen_ = true;
    }
    pendingSpace_ = 0;
    if (!marker_.empty()) {
        std::string marker = std::move(marker_);
        marker_.clear();
        EndLinkRange();
        out_.Text(marker, markerFormat_);
        // The tab stop is set only for paragraphs outside tables, so in a cell a space parts
        // marker and text.
        if (cellOpen_) out_.Char(' ', markerFormat_);
        else out_.Tab(markerFormat_);
    }
}

void Converter::BreakParagraph(int spaceAfter) {
    spacePending_ = false;
    pendingNewlines_ = 0;
    EndLinkRange();
    if (cellOpen_) {
        // An empty line in a cell asks for no further break, so several breaks in a row give one.
        if (lineHasText_) cellLinePending_ = true;
        lineHasText_ = false;
        return;
    }
    if (paragraphOpen_) {
        out_.EndParagraph();
        paragraphOpen_ = false;
        anyParagraph_ = true;
    }
    lineHasText_ = false;
    // A paragraph's end and a heading's start each ask for 240; the result is 240, not 480.
    pendingSpace_ = std::max(pendingSpace_, spaceAfter);
}

void Converter::LineBreak() {
    if (Top().hidden) return;
    // A break with no text before it still opens a paragraph, so it shows as an empty line.
    EnsureParagraph();
    FlushNewlines();
    spacePending_ = false;
    EndLinkRange();
    out_.LineBreak();
    lineHasText_ = false;
}

void Converter::Rule() {
    // Inside a table a rule is only a line's end, as it would need a paragraph of its own.
    if (Top().hidden || tableDepth_ > 0) return BreakParagraph(0);
    BreakParagraph(0);
    ParaFormat f;
    f.bottomBorder = true;
    f.spaceBefore = anyParagraph_ ? pendingSpace_ : 0;
    // The line is the bottom border of an empty paragraph.
    out_.BeginParagraph(f);
    out_.EndParagraph();
    anyParagraph_ = true;
    pendingSpace_ = kParagraphSpace / 2;
}

void Converter::OpenRow() {
    if (!tableStarted_) {
        tableStarted_ = true;
        // Before the first row, the space owed goes into a separate paragraph, as a row is not
        // begun with a space setting.
        if (anyParagraph_) out_.SpacerParagraph(pendingSpace_);
        pendingSpace_ = 0;
    }
    out_.BeginRow();
    rowOpen_ = true;
}

// May be called with no row open; it then changes nothing in the output.
void Converter::CloseRow() {
    CloseCell();
    if (!rowOpen_) return;
    out_.EndRow(tableBorders_);
    rowOpen_ = false;
}

void Converter::OpenCell(TextAlign align) {
    if (rowOpen_ && out_.CellsInRow() >= RtfWriter::kMaxCellsInRow) CloseRow();  // the rest go on below
    // A cell that comes without a row, or after a full one, gets a new row.
    if (!rowOpen_) OpenRow();
    spacePending_ = false;
    EndLinkRange();
    out_.BeginCell(align);
    cellOpen_ = true;
    cellLinePending_ = false;
    lineHasText_ = false;
}

void Converter::CloseCell() {
    if (!cellOpen_) return;
    EndLinkRange();
    // A marker still waiting must not move on into the next cell.
    marker_.clear();
    out_.EndCell();
    cellOpen_ = false;
    cellLinePending_ = false;
    spacePending_ = false;
    lineHasText_ = false;
}

}  // namespace

RtfDocument HtmlToRtf(std::string_view html, std::string_view declaredCharset, int tableWidth, HtmlCharset fallback) {
    // A new Converter for each call, so nothing carries over from one document to the next.
    return Converter(tableWidth).Run(html, declaredCharset, fallback);
}
