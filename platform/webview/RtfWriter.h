// Writes an RTF document for the rich-text control and counts where each character lands in
// the control's text (paragraph and line ends, tabs and table cell ends take one position,
// the start and end marks of a table row two), so that ranges such as links can be applied
// to the control after loading.
//
// A line of text that runs on without a hard break gets one at a blank once it is longer than
// kLongLine characters (the blank's place, so positions do not move), or at kLongLine +
// kLongWord without a blank: the control rewraps a line from its last hard break whenever
// text is added, so its loading time and memory grow with the square of such a line's length
// (measured under Wine: a 25,000-character paragraph took 13 s and 200 MB, the same text
// broken every 700 characters 0.3 s and 29 MB). Ordinary paragraphs are far shorter and come
// out exactly as written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DocumentBounds.h"
#include "platform/webview/HtmlCss.h"

enum class TextAlign : uint8_t { Left, Center, Right, Justify };
enum class VerticalPosition : uint8_t { Baseline, Subscript, Superscript };

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    VerticalPosition vertical = VerticalPosition::Baseline;
    uint16_t font = 0;         // index into the font table
    uint16_t color = 0;        // index into the colour table, 0 = the default colour
    uint16_t halfPoints = 24;  // size
    bool operator==(const CharFormat&) const = default;
};

struct ParaFormat {
    TextAlign align = TextAlign::Left;
    int leftIndent = 0;     // twips
    int firstIndent = 0;    // twips, relative to leftIndent
    int spaceBefore = 0;    // twips
    int tabStop = 0;        // twips, 0 = none
    bool bottomBorder = false;
    bool inTable = false;
};

class RtfWriter {
public:
    static constexpr uint16_t kDefaultFont = 0;
    static constexpr uint16_t kMonospaceFont = 1;
    static constexpr int kLongLine = bounds::kLongLine;
    static constexpr int kLongWord = bounds::kLongWord;
    static constexpr int kMaxCellsInRow = bounds::kMaxCellsInRow;

    // `tableWidth`: twips that a table's cells share.
    explicit RtfWriter(int tableWidth = 8400);
    // Table indexes; faces and colours beyond the table limits fall back to the defaults.
    uint16_t Font(std::string_view face);
    uint16_t Color(RgbColor color);

    void BeginParagraph(const ParaFormat& format);
    void EndParagraph();
    // A plain paragraph of (nearly) no height. The rich-text control lends a table's first
    // row the indents of the paragraph before it and that paragraph the row's cell edges as
    // tab stops; a spacer in between keeps both as written.
    void SpacerParagraph(int spaceBefore);
    void LineBreak();
    void Tab(const CharFormat& format);
    void Char(uint32_t codePoint, const CharFormat& format);
    void Text(std::string_view utf8, const CharFormat& format);

    // A table row: BeginRow marks where the row's definition goes, which is only known once
    // its cells are counted; EndRow writes it there. A row without cells is taken back.
    void BeginRow();
    void BeginCell(TextAlign align);
    void EndCell();
    void EndRow(bool borders);
    void CancelRow();

    int32_t Position() const { return position_; }
    int CellsInRow() const { return cellsInRow_; }
    size_t Size() const { return body_.size(); }
    // The whole document; the writer is spent afterwards.
    std::string Finish();

private:
    void ControlWord(std::string_view word);
    void ApplyCharFormat(const CharFormat& format);

    std::string body_;
    std::vector<std::string> fonts_;
    std::vector<RgbColor> colors_;
    CharFormat emitted_;
    bool needDelimiter_ = false;
    int32_t position_ = 0;
    int lineLength_ = 0;  // characters since the last hard break
    size_t rowStart_ = 0;
    int cellsInRow_ = 0;
    int tableWidth_;
};
