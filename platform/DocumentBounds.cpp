#include "platform/DocumentBounds.h"

namespace bounds {

const std::string_view kCutNote = "\xE2\x80\xA6 The rest of the document is too long to be shown here.";

namespace {

constexpr size_t kMaxDepth = 32;  // the control's reader fails on deeper groups

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `word` is one of the blank-separated words of `list`, which begins and ends with a
// blank (and holds no word inside an earlier one).
bool InList(std::string_view list, std::string_view word) {
    const size_t at = list.find(word);
    return at != list.npos && list[at - 1] == ' ' && list[at + word.size()] == ' ';
}

// Destinations whose contents the control keeps out of its text; most others are written as
// \\* destinations.
constexpr std::string_view kHiddenDestinations = " fonttbl colortbl stylesheet info pict object header footer footnote ";
constexpr std::string_view kLineEnds = " par line row cell sect page ";

class RtfBounder {
public:
    explicit RtfBounder(std::string_view rtf) : rtf_(rtf) {}

    std::string Run() {
        while (at_ < rtf_.size() && !cut_) Token();
        if (!changed_) return std::string(rtf_);  // within the bounds: as written
        out_.append(rtf_, copied_);
        return std::move(out_);
    }

private:
    void Token() {
        const size_t start = at_;
        const char c = rtf_[at_++];
        if (c == '{' && depth_ >= kMaxDepth) return ++dropped_, Drop(start);
        if (c == '}' && dropped_) return --dropped_, Drop(start);
        if (c == '{') {
            ++depth_;
            groupStart_ = true;
            return;
        }
        const bool groupStart = groupStart_;
        groupStart_ = false;
        if (c == '}') {
            if (depth_ == hiddenDepth_) hiddenDepth_ = 0;
            if (depth_ > 0) --depth_;
        } else if (c == '\\' && at_ < rtf_.size() && IsLetter(rtf_[at_])) {
            ControlWord(start, groupStart);
        } else if (c == '\\' && at_ < rtf_.size()) {
            const char symbol = rtf_[at_++];
            if (symbol == '*' && groupStart && !hiddenDepth_) hiddenDepth_ = depth_;
            if (symbol == '\'') at_ = std::min(rtf_.size(), at_ + 2);
            if (symbol == '\r' || symbol == '\n') LineEnd(start);  // the same as \par
            else if (symbol == '\'' || symbol == '\\' || symbol == '{' || symbol == '}' || symbol == '~' || symbol == '_')
                Character(start);
        } else if (c != '\r' && c != '\n' && c != '\\') {
            if (skipFallback_) {
                skipFallback_ = false;  // the stand-in after \uN, which the control does not show
                return;
            }
            if (c == ' ' && line_ >= kLongLine && !hiddenDepth_) return Break(start, 1);
            Character(start);
        }
    }

    void ControlWord(size_t start, bool groupStart) {
        const size_t nameStart = at_;
        while (at_ < rtf_.size() && IsLetter(rtf_[at_])) ++at_;
        const std::string_view word = rtf_.substr(nameStart, at_ - nameStart);
        if (at_ < rtf_.size() && rtf_[at_] == '-') ++at_;
        uint64_t parameter = 0;
        while (at_ < rtf_.size() && IsDigit(rtf_[at_])) parameter = std::min<uint64_t>(parameter * 10 + (rtf_[at_++] - '0'), rtf_.size());
        if (at_ < rtf_.size() && rtf_[at_] == ' ') ++at_;
        if (word == "bin") {
            at_ += std::min<uint64_t>(parameter, rtf_.size() - at_);  // raw bytes, never text
            return;
        }
        if (groupStart && !hiddenDepth_ && InList(kHiddenDestinations, word)) hiddenDepth_ = depth_;
        skipFallback_ = false;
        if (!hiddenDepth_) Table(start, word);
        if (InList(kLineEnds, word)) {
            LineEnd(start);
        } else if (word == "u" || word == "tab") {
            Character(start);
            skipFallback_ = word == "u";
        }
    }

    // Groups nested deeper than kMaxDepth are taken out, braces only.
    void Drop(size_t start) {
        out_.append(rtf_, copied_, start - copied_);
        copied_ = start + 1;
        changed_ = true;
    }

    // The control's reader fails on a row of more cells than it defines (more than one more),
    // and takes no more than kMaxCellsInRow: such a row goes on in a new row of the same cells.
    void Table(size_t start, std::string_view word) {
        if (word == "trowd") definedCells_ = 0;
        if (InList(" row trowd ", word)) rowFull_ = false, cellsInRow_ = 0;
        if (InList(" trowd intbl ", word)) inRow_ = true;
        if (word == "row") inRow_ = false;
        if (word == "cellx") definedCells_ = std::min(definedCells_ + 1, kMaxCellsInRow);
        if (word != "cell") return;
        if (rowFull_) EndRow(start);
        rowFull_ = ++cellsInRow_ == definedCells_;
    }

    void EndRow(size_t start) {
        out_.append(rtf_, copied_, start - copied_);
        out_ += "\\row ";
        copied_ = start;
        rowFull_ = false, cellsInRow_ = 0;
        changed_ = true;
    }

    // A shown character whose token begins at `start`.
    void Character(size_t start) {
        if (hiddenDepth_) return;
        if (rowFull_ && rtf_[start] != ' ') EndRow(start);  // not for blanks before the row end
        if (shown_ >= kMaxShownCharacters) return Cut(start);
        if (line_ >= kLongLine + kLongWord) Break(start, 0);
        ++line_, ++shown_;
    }

    // A line end (paragraph, row, cell...) whose token begins at `start`: shown, so it counts
    // towards the cut too, or a document of nothing but cells would never be cut.
    void LineEnd(size_t start) {
        if (hiddenDepth_) return;
        if (shown_ >= kMaxShownCharacters) return Cut(start);
        line_ = 0, ++shown_;
    }

    // A hard line break in place of the `length` bytes at `start`.
    void Break(size_t start, size_t length) {
        out_.append(rtf_, copied_, start - copied_);
        out_ += "\\line ";
        changed_ = true;
        copied_ = start + length;
        line_ = 0, ++shown_;
    }

    void Cut(size_t start) {
        out_.append(rtf_, copied_, start - copied_);
        // The control drops a paragraph that follows a row it never saw end, and fails on a
        // paragraph end between a row's end and the next \pard.
        if (inRow_)
            out_ += rowFull_ ? "\\row\\pard\\plain\\i " : "\\cell\\row\\pard\\plain\\i ";
        else
            out_ += "\\par\\pard\\plain\\i ";
        ForEachNoteCharacter([&](uint32_t cp) {
            if (cp < 0x80) out_ += static_cast<char>(cp);
            else AppendEscape(cp);
        });
        out_ += "\\i0\\par";
        out_.append(depth_, '}');
        copied_ = rtf_.size();
        cut_ = changed_ = true;
    }

    // \uN? for a character of the BMP, N being signed 16 bits.
    void AppendEscape(uint32_t cp) {
        out_ += "\\u";
        if (cp >= 0x8000) out_ += '-', cp = 0x10000 - cp;
        char digits[8];
        char* end = digits + sizeof digits;
        char* p = end;
        do *--p = static_cast<char>('0' + cp % 10); while (cp /= 10);
        out_.append(p, end);
        out_ += '?';
    }

    std::string_view rtf_;
    std::string out_;
    size_t at_ = 0;
    size_t copied_ = 0;  // rtf_ up to here is in out_
    size_t depth_ = 0;
    size_t dropped_ = 0;  // groups opened beyond kMaxDepth
    size_t hiddenDepth_ = 0;  // the depth of the hidden destination being passed over, 0 if none
    int32_t shown_ = 0;
    int line_ = 0;  // characters since the last hard break
    int definedCells_ = 0;  // in the row definition
    int cellsInRow_ = 0;
    bool rowFull_ = false;  // its cells are all there: a row end comes next, or a new row
    bool inRow_ = false;    // a row has begun and not yet ended
    bool groupStart_ = false;
    bool skipFallback_ = false;
    bool cut_ = false;
    bool changed_ = false;
};

}  // namespace

std::string BoundRtf(std::string_view rtf) { return RtfBounder(rtf).Run(); }

}  // namespace bounds
