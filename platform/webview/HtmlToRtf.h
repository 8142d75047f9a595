// Renders an HTML document as RTF for the read-only rich-text control: text formatting,
// headings, paragraphs, lists, preformatted text, quotations, rules, alignment, simple
// tables, images as their alternative text, and links. The output grows linearly with the
// input, whatever the input holds, and stops at a bound: a document longer than some thirty
// pages of text is shown up to there, with a note at the end that the rest is not shown.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webview/HtmlCharset.h"

// A link: the characters [start, end) of the control's text, and the address as written.
struct HtmlLink {
    int32_t start = 0;
    int32_t end = 0;
    std::string url;
};

struct RtfDocument {
    std::string rtf;
    std::vector<HtmlLink> links;  // in text order, not overlapping
};

// `declaredCharset` is the charset a server declared for the document, if any; otherwise a
// byte order mark, a meta tag or `fallback` decides. Tables share `tableWidth` twips
// (8400 fit the document area of a window of the default size).
RtfDocument HtmlToRtf(std::string_view html, std::string_view declaredCharset = {}, int tableWidth = 8400,
                      HtmlCharset fallback = HtmlCharset::Windows1252);
