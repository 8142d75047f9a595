/*
 * Splits a text into lines, keeping empty ones between line ends but adding none after a final
 * line end.
 */
#include "package/PasswordLines.h"

std::vector<std::string> PasswordLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(at, end - at));
        at = end;
        if (at == text.size()) break;
        // Steps over CR LF as one end, so "a\r\nb" gives two lines, not three.
        if (text[at++] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}
