/*
 * Cuts a text at its end mark and reads what is left in groups of four lines, with one position
 * carried through the ReadLine calls.
 */
#include "package/ShortcutList.h"

namespace {

constexpr char kEndOfText = 26;

// The next line from `position`, which moves past its end; empty at the end of the text.
std::string ReadLine(const std::string& text, size_t& position) {
    if (position >= text.size()) return {};
    size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(position, end - position);
    position = end < text.size() ? end + 1 : end;
    // A CR goes only when an LF followed it; a lone CR, or one that ends the text, stays in the
    // line.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::vector<TShortcutRecord> ParseShortcutList(const std::string& text) {
    // Without the mark `find` gives npos and the whole text is kept.
    const std::string content = text.substr(0, text.find(kEndOfText));
    std::vector<TShortcutRecord> records;
    size_t position = 0;
    // Five lines give two records, the second with three empty fields.
    while (position < content.size()) {
        TShortcutRecord record;
        record.Target = ReadLine(content, position);
        record.Location = ReadLine(content, position);
        record.Group = ReadLine(content, position);
        record.LinkName = ReadLine(content, position);
        records.push_back(std::move(record));
    }
    return records;
}
