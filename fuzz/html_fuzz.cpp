// Arbitrary bytes through the HTML-to-RTF converter: no crash, well-formed groups, output
// bounded by the input and by the cut of the shown text, links in order inside the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/webview/HtmlToRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    RtfDocument document = HtmlToRtf(html);
    // A UTF-16 reading can at most double the input's characters; every tag and character
    // costs a bounded amount of RTF.
    if (document.rtf.size() > 64 * size + 4096) std::abort();
    // Whatever the input's size, the control is given a bounded text: at most some 100,000
    // characters (the cut), each costing a bounded amount of RTF, plus the cut's note.
    if (document.rtf.size() > 256 * 100000 + 4096 || document.links.size() > 100001) std::abort();
    int depth = 0;
    for (size_t i = 0; i < document.rtf.size(); ++i) {
        char c = document.rtf[i];
        if (c == '\\') ++i;
        else if (c == '{') ++depth;
        else if (c == '}' && --depth < 0) std::abort();
    }
    if (depth != 0) std::abort();
    int32_t previousEnd = 0;
    for (const HtmlLink& link : document.links) {
        if (link.start < previousEnd || link.end <= link.start) std::abort();
        previousEnd = link.end;
    }
    return 0;
}
