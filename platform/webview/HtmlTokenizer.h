// Splits an HTML document (already UTF-8) into text, start tags and end tags, the forgiving
// way browsers do: comments, doctypes and processing instructions vanish, a '<' that starts
// no tag is text, a tag that never closes is shown as the text it is, and the contents of
// script, style, title, textarea and xmp are read raw up to their end tag.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct HtmlAttribute {
    std::string name;   // lower case
    std::string value;  // character references resolved
};

struct HtmlToken {
    enum Kind { Text, StartTag, EndTag, End };
    Kind kind = End;
    std::string text;  // Text: the characters, references resolved (except in script and style)
    std::string name;  // tags: lower case
    std::vector<HtmlAttribute> attributes;
    bool selfClosing = false;

    // The attribute's value, or nullptr when the tag has no such attribute.
    const std::string* Attribute(std::string_view name) const;
};

class HtmlTokenizer {
public:
    explicit HtmlTokenizer(std::string_view utf8) : text_(utf8) {}
    // Fills `token` with the next token; returns false (and an End token) at the end.
    bool Next(HtmlToken& token);

private:
    bool ReadTag(HtmlToken& token);
    void ReadRawText(HtmlToken& token);
    void SkipMarkup();

    std::string_view text_;
    size_t pos_ = 0;
    std::string rawEndTag_;  // set after a start tag whose contents are raw text
    bool rawDecodes_ = false;
};

// Appends `text` with its character references resolved (`inAttribute` keeps "&name="
// in addresses as written).
void AppendDecodedText(std::string& out, std::string_view text, bool inAttribute);
