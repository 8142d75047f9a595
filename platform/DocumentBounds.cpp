#include "platform/DocumentBounds.h"

namespace bounds {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Destinations whose contents the control keeps out of its text.
bool IsHiddenDestination(std::string_view word) {
    static constexpr std::string_view kHidden[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                                   "listtable", "listoverridetable", "header", "footer",
                                                   "footnote", "nonshppict", "themedata", "datastore"};
    for (std::string_view hidden : kHidden)
        if (word == hidden) return true;
    return false;
}

bool EndsLine(std::string_view word) {
    return word == "par" || word == "line" || word == "row" || word == "cell" || word == "sect" || word == "page";
}

class RtfBounder {
public:
    explicit RtfBounder(std::string_view rtf) : rtf_(rtf) {}

    std::string Run() {
        while (at_ < rtf_.size() && !cut_) Token();
        if (out_.empty()) return std::string(rtf_);  // within the bounds: as written
        out_.append(rtf_, copied_);
        return std::move(out_);
    }

private:
    void Token() {
        const size_t start = at_;
        const char c = rtf_[at_++];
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
            if (symbol == '\r' || symbol == '\n') line_ = 0, ++shown_;  // the same as \par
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
        if (groupStart && !hiddenDepth_ && IsHiddenDestination(word)) hiddenDepth_ = depth_;
        skipFallback_ = false;
        if (EndsLine(word)) {
            if (!hiddenDepth_) line_ = 0, ++shown_;
        } else if (word == "u" || word == "tab") {
            Character(start);
            skipFallback_ = word == "u";
        }
    }

    // A shown character whose token begins at `start`.
    void Character(size_t start) {
        if (hiddenDepth_) return;
        if (shown_ >= kMaxShownCharacters) return Cut(start);
        if (line_ >= kLongLine + kLongWord) Break(start, 0);
        ++line_, ++shown_;
    }

    // A hard line break in place of the `length` bytes at `start`.
    void Break(size_t start, size_t length) {
        out_.append(rtf_, copied_, start - copied_);
        out_ += "\\line ";
        copied_ = start + length;
        line_ = 0, ++shown_;
    }

    void Cut(size_t start) {
        out_.append(rtf_, copied_, start - copied_);
        out_ += "\\par\\pard\\plain\\i ";
        ForEachNoteCharacter([&](uint32_t cp) {
            if (cp < 0x80) out_ += static_cast<char>(cp);
            else out_ += "\\u" + std::to_string(static_cast<int16_t>(cp)) + '?';
        });
        out_ += "\\i0\\par";
        out_.append(depth_, '}');
        copied_ = rtf_.size();
        cut_ = true;
    }

    std::string_view rtf_;
    std::string out_;
    size_t at_ = 0;
    size_t copied_ = 0;  // rtf_ up to here is in out_
    size_t depth_ = 0;
    size_t hiddenDepth_ = 0;  // the depth of the hidden destination being passed over, 0 if none
    int32_t shown_ = 0;
    int line_ = 0;  // characters since the last hard break
    bool groupStart_ = false;
    bool skipFallback_ = false;
    bool cut_ = false;
};

}  // namespace

std::string BoundRtf(std::string_view rtf) { return RtfBounder(rtf).Run(); }

}  // namespace bounds
