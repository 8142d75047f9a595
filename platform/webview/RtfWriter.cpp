/*
 * Builds the RTF body in one growing string and writes character formatting only where it differs
 * from emitted_, the format last written. needDelimiter_ carries from call to call whether the
 * body ends in a control word, after which text needs a separating blank. Fonts and colours are
 * collected as they are asked for, so the header with their tables is written last, in Finish.
 * Rows cannot be nested: there is a single rowStart_ and a single cell count.
 */
#include "platform/webview/RtfWriter.h"

#include <algorithm>

#include "platform/webview/HtmlCharset.h"

namespace {

constexpr size_t kMaxFonts = 32;
constexpr size_t kMaxColors = 64;
constexpr int kMinCellWidth = 400;

bool SameFace(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerCaseAscii(a) == LowerCaseAscii(b);
}

void AppendNumber(std::string& out, long value) { out += std::to_string(value); }

}  // namespace

// The order of the two faces must match kDefaultFont and kMonospaceFont.
RtfWriter::RtfWriter(int tableWidth) : fonts_{"Tahoma", "Courier New"}, tableWidth_(std::max(tableWidth, 1000)) {
    body_.reserve(1 << 16);
    // \plain sets the format defaults of RTF, among them 24 half-points, and a fresh emitted_
    // assumes exactly these.
    body_ += "\\pard\\plain";
    needDelimiter_ = true;
}

uint16_t RtfWriter::Font(std::string_view face) {
    if (face.empty()) return kDefaultFont;
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (SameFace(fonts_[i], face)) return static_cast<uint16_t>(i);
    if (fonts_.size() >= kMaxFonts) return kDefaultFont;
    fonts_.emplace_back(face);
    return static_cast<uint16_t>(fonts_.size() - 1);
}

uint16_t RtfWriter::Color(RgbColor color) {
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i] == color) return static_cast<uint16_t>(i + 1);
    if (colors_.size() >= kMaxColors) return 0;
    colors_.push_back(color);
    return static_cast<uint16_t>(colors_.size());
}

void RtfWriter::ControlWord(std::string_view word) {
    body_ += word;
    needDelimiter_ = true;
}

void RtfWriter::BeginParagraph(const ParaFormat& f) {
    // \pard clears the paragraph settings left by the one before, so only values other than the
    // defaults follow; \intbl has to come after it.
    ControlWord(f.inTable ? "\\pard\\intbl" : "\\pard");
    // In the order of TextAlign, whose value is the index.
    static constexpr const char* kAlign[] = {"", "\\qc", "\\qr", "\\qj"};
    body_ += kAlign[static_cast<int>(f.align)];
    if (f.leftIndent) body_ += "\\li", AppendNumber(body_, f.leftIndent);
    if (f.firstIndent) body_ += "\\fi", AppendNumber(body_, f.firstIndent);
    if (f.tabStop) body_ += "\\tx", AppendNumber(body_, f.tabStop);
    if (f.spaceBefore) body_ += "\\sb", AppendNumber(body_, f.spaceBefore);
    if (f.bottomBorder) body_ += "\\brdrb\\brdrs\\brdrw10\\brsp20";
}

void RtfWriter::EndParagraph() {
    ControlWord("\\par\r\n");
    // The line end already closes the control word, and a blank here would show up as text.
    needDelimiter_ = false;
    ++position_;
    lineLength_ = 0;
}

void RtfWriter::SpacerParagraph(int spaceBefore) {
    ParaFormat plain;
    plain.spaceBefore = spaceBefore;
    BeginParagraph(plain);
    // Differs from the current format in size alone, so at most an \fs is written; the next text
    // restores its own size through ApplyCharFormat. 2 half-points are one point.
    CharFormat tiny = emitted_;
    tiny.halfPoints = 2;
    ApplyCharFormat(tiny);
    EndParagraph();
}

void RtfWriter::LineBreak() {
    ControlWord("\\line");
    ++position_;
    lineLength_ = 0;
}

void RtfWriter::Tab(const CharFormat& format) {
    ApplyCharFormat(format);
    ControlWord("\\tab");
    ++position_;
    ++lineLength_;
}

void RtfWriter::ApplyCharFormat(const CharFormat& f) {
    if (f == emitted_) return;
    auto toggle = [&](bool want, bool have, const char* on, const char* off) {
        if (want != have) ControlWord(want ? on : off);
    };
    toggle(f.bold, emitted_.bold, "\\b", "\\b0");
    toggle(f.italic, emitted_.italic, "\\i", "\\i0");
    toggle(f.underline, emitted_.underline, "\\ul", "\\ulnone");
    toggle(f.strike, emitted_.strike, "\\strike", "\\strike0");
    if (f.vertical != emitted_.vertical) {
        static constexpr const char* kVertical[] = {"\\nosupersub", "\\sub", "\\super"};
        ControlWord(kVertical[static_cast<int>(f.vertical)]);
    }
    if (f.font != emitted_.font) ControlWord("\\f"), AppendNumber(body_, f.font);
    if (f.color != emitted_.color) ControlWord("\\cf"), AppendNumber(body_, f.color);
    if (f.halfPoints != emitted_.halfPoints) ControlWord("\\fs"), AppendNumber(body_, f.halfPoints);
    // Character formatting outlasts \par and \pard, so this stays valid across paragraphs and
    // cells.
    emitted_ = f;
}

void RtfWriter::Char(uint32_t cp, const CharFormat& format) {
    // Control characters are dropped without taking a position.
    if (cp < 0x20 || cp == 0x7F) return;
    if (lineLength_ >= kLongLine && cp == ' ') return LineBreak();
    // Unlike the break above, which replaces a blank, this one is added and takes a position of
    // its own.
    if (lineLength_ >= kLongLine + kLongWord) LineBreak();
    ++lineLength_;
    ApplyCharFormat(format);
    if (cp >= 0x80) {
        auto escape = [&](uint32_t unit) {
            body_ += "\\u";
            AppendNumber(body_, static_cast<int16_t>(unit));
            body_ += '?';
        };
        if (cp > 0xFFFF) {
            // The control counts in UTF-16, so such a character takes two positions: U+1F600
            // becomes 0xD83D and 0xDE00.
            escape(0xD800 + ((cp - 0x10000) >> 10));
            escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
            position_ += 2;
        } else {
            escape(cp);
            ++position_;
        }
        needDelimiter_ = false;
        return;
    }
    // The reader swallows one blank after a control word, so a real blank at this place is written
    // as two.
    if (needDelimiter_) body_ += ' ';
    needDelimiter_ = false;
    if (cp == '\\' || cp == '{' || cp == '}') body_ += '\\';
    body_ += static_cast<char>(cp);
    ++position_;
}

void RtfWriter::Text(std::string_view utf8, const CharFormat& format) {
    size_t pos = 0;
    while (pos < utf8.size()) Char(NextUtf8(utf8, pos), format);
}

void RtfWriter::BeginRow() {
    rowStart_ = body_.size();
    cellsInRow_ = 0;
    position_ += 2;
}

void RtfWriter::BeginCell(TextAlign align) {
    ParaFormat format;
    format.inTable = true;
    format.align = align;
    BeginParagraph(format);
    ++cellsInRow_;
    lineLength_ = 0;
}

void RtfWriter::EndCell() {
    ControlWord("\\cell");
    ++position_;
    lineLength_ = 0;
}

void RtfWriter::EndRow(bool borders) {
    if (cellsInRow_ == 0) return CancelRow();
    std::string header = "\\trowd\\trgaph108";
    // Cells share the width equally but stay at least kMinCellWidth wide: 3 cells in 8400 twips
    // get 2800 each, while 30 would get 400 each and make the row 12000 wide.
    int width = std::max(tableWidth_ / cellsInRow_, kMinCellWidth);
    for (int i = 1; i <= cellsInRow_; ++i) {
        if (borders)
            header += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                      "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
        header += "\\cellx";
        // \cellx gives the right edge measured from the row's start, not a width: 2800, 5600,
        // 8400.
        AppendNumber(header, static_cast<long>(width) * i);
    }
    // The body from rowStart_ on begins with the \pard of the first cell, whose backslash ends the
    // last number.
    body_.insert(rowStart_, header);
    ControlWord("\\row\r\n");
    needDelimiter_ = false;
    position_ += 2;
}

// Takes back just the two positions that BeginRow counted, so it fits only a row in which nothing
// else was counted.
void RtfWriter::CancelRow() {
    body_.resize(rowStart_);
    position_ -= 2;
}

std::string RtfWriter::Finish() {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
        out += "{\\f";
        AppendNumber(out, static_cast<long>(i));
        out += i == kMonospaceFont ? "\\fmodern" : "\\fnil";
        out += "\\fcharset0 ";
        out += fonts_[i];
        out += ";}";
    }
    // The lone semicolon is entry 0, the default colour.
    out += "}{\\colortbl ;";
    for (const RgbColor& c : colors_) {
        out += "\\red", AppendNumber(out, c.red);
        out += "\\green", AppendNumber(out, c.green);
        out += "\\blue", AppendNumber(out, c.blue);
        out += ';';
    }
    out += "}\r\n";
    out.reserve(out.size() + body_.size() + 2);
    out += body_;
    out += "}";
    body_.clear();
    return out;
}
