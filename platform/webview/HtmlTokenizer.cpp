/*
 * Splits HTML text into a stream of text, start-tag and end-tag tokens that the caller pulls with
 * Next until it returns false. Next looks at the character under pos_ and hands over to ReadTag
 * for tags or SkipMarkup for comments and declarations. A start tag such as script or title leaves
 * its name in rawEndTag_, which makes the following Next call read raw text up to the matching end
 * tag. Malformed input raises no error: it comes out as literal text or is dropped.
 */
#include "platform/webview/HtmlTokenizer.h"

#include "platform/StringList.h"
#include "platform/webview/HtmlCharset.h"
#include "platform/webview/HtmlEntities.h"

namespace {

constexpr size_t kMaxAttributes = 32;
constexpr size_t kMaxEntityName = 32;

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
int HexValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    c = LowerAscii(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Resolves the reference at text[pos] == '&'; on success appends it and moves `pos` past it.
bool DecodeReference(std::string& out, std::string_view text, size_t& pos, bool inAttribute) {
    size_t i = pos + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        size_t start = i;
        uint32_t value = 0;
        for (; i < text.size(); ++i) {
            int digit = hex ? HexValue(text[i]) : (IsAsciiDigit(text[i]) ? text[i] - '0' : -1);
            if (digit < 0) break;
            // Stops growing once past 0x10FFFF, so a long run of digits cannot wrap around to a
            // valid code point; the remaining digits are still consumed.
            value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        }
        // No digits, as in "&#;" or "&#x": pos is untouched and the caller emits the '&'
        // literally.
        if (i == start) return false;
        if (i < text.size() && text[i] == ';') ++i;
        AppendUtf8(out, NumericEntity(value));
        pos = i;
        return true;
    }
    size_t start = i;
    while (i < text.size() && i - start <= kMaxEntityName && IsAsciiAlnum(text[i])) ++i;
    if (i == start) return false;
    uint32_t cp = NamedEntity(text.substr(start, i - start));
    if (cp == 0) return false;
    bool semicolon = i < text.size() && text[i] == ';';
    // Keeps query strings intact: in href="?a=1&copy=2" the "&copy" is a parameter name, not a
    // reference.
    if (!semicolon && inAttribute && i < text.size() && text[i] == '=') return false;
    AppendUtf8(out, cp);
    pos = semicolon ? i + 1 : i;
    return true;
}

}  // namespace

// Names are stored in lower case, so `wanted` must be too. The pointer is into this token and does
// not survive the next call of Next with it.
const std::string* HtmlToken::Attribute(std::string_view wanted) const {
    for (const HtmlAttribute& a : attributes)
        if (a.name == wanted) return &a.value;
    return nullptr;
}

void AppendDecodedText(std::string& out, std::string_view text, bool inAttribute) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) amp = text.size();
        out.append(text.substr(pos, amp - pos));
        pos = amp;
        // A failed reference costs one literal '&' and one step forward, so the loop advances
        // every time.
        if (pos < text.size() && !DecodeReference(out, text, pos, inAttribute)) out += text[pos++];
    }
}

bool HtmlTokenizer::Next(HtmlToken& token) {
    token.text.clear();
    token.name.clear();
    token.attributes.clear();
    token.selfClosing = false;
    if (!rawEndTag_.empty()) {
        ReadRawText(token);
        // An empty element such as <script></script> yields no text token; control falls through
        // to read its end tag.
        if (!token.text.empty()) return true;
    }
    while (pos_ < text_.size()) {
        if (text_[pos_] != '<') {
            size_t lt = text_.find('<', pos_);
            if (lt == std::string_view::npos) lt = text_.size();
            token.kind = HtmlToken::Text;
            AppendDecodedText(token.text, text_.substr(pos_, lt - pos_), false);
            pos_ = lt;
            return true;
        }
        char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (IsAsciiAlpha(next) || (next == '/' && pos_ + 2 < text_.size() && IsAsciiAlpha(text_[pos_ + 2]))) {
            if (ReadTag(token)) return true;
            // Never closed: what looked like a tag is shown as it stands.
            token.kind = HtmlToken::Text;
            token.text.assign(text_.substr(pos_));
            token.name.clear();
            token.attributes.clear();
            // Taking all the rest at once avoids scanning to the end again for every later '<'.
            pos_ = text_.size();
            return true;
        }
        if (next == '!' || next == '?' || next == '/') {
            SkipMarkup();
            continue;
        }
        // "a < b" arrives as three text tokens: "a ", "<" and " b".
        token.kind = HtmlToken::Text;  // a stray '<'
        token.text = "<";
        ++pos_;
        return true;
    }
    token.kind = HtmlToken::End;
    return false;
}

// Moves pos_ only on success. On failure the token may be half filled, and Next clears its name
// and attributes.
bool HtmlTokenizer::ReadTag(HtmlToken& token) {
    size_t i = pos_ + 1;
    bool end = text_[i] == '/';
    if (end) ++i;
    while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '/' && text_[i] != '>')
        token.name += LowerAscii(text_[i++]);
    for (;;) {
        while (i < text_.size() && (IsSpace(text_[i]) || text_[i] == '/')) {
            // The last character skipped decides: "<br/>" is self-closing, "<br/ >" is not.
            token.selfClosing = text_[i] == '/';
            ++i;
        }
        if (i >= text_.size()) return false;
        if (text_[i] == '>') break;
        token.selfClosing = false;
        HtmlAttribute attribute;
        // The first character is taken unchecked, so "<a =x>" gives an attribute named "=x".
        do attribute.name += LowerAscii(text_[i++]);
        while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '/' && text_[i] != '>' && text_[i] != '=');
        while (i < text_.size() && IsSpace(text_[i])) ++i;
        if (i < text_.size() && text_[i] == '=') {
            ++i;
            while (i < text_.size() && IsSpace(text_[i])) ++i;
            if (i >= text_.size()) return false;
            size_t start = i, stop;
            // A quoted value may contain '>'; an unquoted one ends at a space or '>' but keeps
            // '/', so <a href=x/> has the value "x/".
            if (text_[i] == '"' || text_[i] == '\'') {
                stop = text_.find(text_[i], i + 1);
                if (stop == std::string_view::npos) return false;
                ++start;
                i = stop + 1;
            } else {
                while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '>') ++i;
                stop = i;
            }
            AppendDecodedText(attribute.value, text_.substr(start, stop - start), true);
        }
        // The first of duplicate attributes wins. The cap also bounds this linear search;
        // attributes beyond it are parsed but dropped.
        if (token.attributes.size() < kMaxAttributes && !token.Attribute(attribute.name))
            token.attributes.push_back(std::move(attribute));
    }
    pos_ = i + 1;
    token.kind = end ? HtmlToken::EndTag : HtmlToken::StartTag;
    if (!end) {
        const std::string& n = token.name;
        // Copies the name, because Next clears the token before ReadRawText compares against it.
        if (n == "script" || n == "style" || n == "xmp") rawEndTag_ = n, rawDecodes_ = false;
        else if (n == "title" || n == "textarea") rawEndTag_ = n, rawDecodes_ = true;
    }
    return true;
}

void HtmlTokenizer::ReadRawText(HtmlToken& token) {
    size_t i = pos_;
    size_t stop = text_.size();
    for (; (i = text_.find("</", i)) != std::string_view::npos; i += 2) {
        size_t k = 0;
        while (k < rawEndTag_.size() && i + 2 + k < text_.size() && LowerAscii(text_[i + 2 + k]) == rawEndTag_[k]) ++k;
        size_t after = i + 2 + k;
        // The whole name must match and be followed by a delimiter, so "</scripts>" does not end a
        // script. Stopping at the '<' leaves the end tag for Next to read as a normal token.
        if (k == rawEndTag_.size() &&
            (after >= text_.size() || IsSpace(text_[after]) || text_[after] == '>' || text_[after] == '/')) {
            stop = i;
            break;
        }
    }
    token.kind = HtmlToken::Text;
    std::string_view raw = text_.substr(pos_, stop - pos_);
    if (rawDecodes_) AppendDecodedText(token.text, raw, false);
    else token.text.assign(raw);
    pos_ = stop;
    // Back to normal mode, also when no end tag was found and the raw text ran to the end of the
    // input.
    rawEndTag_.clear();
}

void HtmlTokenizer::SkipMarkup() {
    // A comment can contain '>', so it ends only at "-->"; left open, it swallows the rest of the
    // input.
    if (text_.compare(pos_, 4, "<!--") == 0) {
        size_t end = text_.find("-->", pos_ + 4);
        pos_ = end == std::string_view::npos ? text_.size() : end + 3;
        return;
    }
    size_t end = text_.find('>', pos_ + 1);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
}
