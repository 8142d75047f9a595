/*
 * Reads a text held in memory line by line or number by number, and parses integers in decimal and
 * hexadecimal. The reading methods share one position and test Eof before they look at a byte, so
 * none moves past a Ctrl+Z. The free functions use the same rules to check a line before it is
 * written and to number lines.
 */
#include "package/TextReader.h"

#include "platform/Exceptions.h"
#include "platform/Stream.h"

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr size_t kMaxNumberLength = 32;

// Without the cast, bytes from 0x80 up would count as blanks where char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Writes `value` only on success, so a caller's default survives a failure.
bool TryParseInteger(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;  // leading blanks are allowed, as by Val
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses a text with no digits, such as "", "-" or "$".
    if (i >= text.size()) return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base) return false;
        // The test after each digit also keeps the 64-bit sum from overflowing on long input.
        magnitude = magnitude * base + digit;
        // Hexadecimal may use all 32 bits; decimal must fit the signed range.
        if (magnitude > (base == 16 ? 0xFFFFFFFFull : 0x80000000ull)) return false;
    }
    // The loop lets 0x80000000 through for -2147483648; without the minus sign it is out of range.
    if (base == 10 && !negative && magnitude > 0x7FFFFFFFull) return false;
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Negating as unsigned avoids signed overflow: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

TTextReader TTextReader::FromFile(const std::string& path) {
    TFileStream file(path, FileMode::OpenRead, os::Share::DenyWrite);
    std::string content(static_cast<size_t>(file.Size()), '\0');
    if (!content.empty()) file.ReadBuffer(content.data(), content.size());
    return TTextReader(std::move(content));
}

bool TTextReader::Eof() const { return position_ >= content_.size() || content_[position_] == kEndOfFile; }

void TTextReader::SkipLineEnd() {
    if (Eof()) return;
    char c = content_[position_];
    if (c == '\r') {
        ++position_;
        if (!Eof() && content_[position_] == '\n') ++position_;
    } else if (c == '\n') {
        ++position_;
    }
}

// At the end it returns an empty line and does not move, so callers can read on through a record
// cut short.
std::string TTextReader::ReadLine() {
    size_t start = position_;
    while (!Eof() && content_[position_] != '\r' && content_[position_] != '\n') ++position_;
    std::string line = content_.substr(start, position_ - start);
    SkipLineEnd();
    return line;
}

// CR and LF count as blanks, so the search for a number runs across empty lines.
int32_t TTextReader::ReadIntegerLine() {
    while (!Eof() && IsBlank(content_[position_])) ++position_;
    int32_t value = 0;
    if (!Eof()) {
        size_t start = position_;
        while (!Eof() && !IsBlank(content_[position_])) ++position_;
        // Only the text handed to the parser is cut to 32 characters; the position is already
        // behind the whole word.
        std::string number = content_.substr(start, std::min(position_ - start, kMaxNumberLength));
        if (!TryParseInteger(number, value)) throw EInOutError("Invalid numeric format");
    }
    ReadLine();  // the rest of the line is not looked at
    return value;
}

bool ReadsBackAsLine(const std::string& text) {
    TTextReader reader(text + "\r\n");
    // A CR, LF or Ctrl+Z inside stops the read early, and the result is then shorter than `text`.
    return reader.ReadLine() == text && reader.Position() == reader.Size();
}

int LineNumberAt(const std::string& content, size_t position) {
    int line = 1;
    for (size_t i = 0; i < position && i < content.size(); ++i) {
        if (content[i] == '\n' || (content[i] == '\r' && (i + 1 >= content.size() || content[i + 1] != '\n'))) ++line;
    }
    return line;
}
