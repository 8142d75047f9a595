/*
 * Reads colours, font sizes, font families and inline declarations out of style and legacy
 * attribute text. ForEachCssDeclaration splits a style into pairs, whose values a caller hands on
 * to the parser that suits the property. The colour and size parsers return nullopt for what they
 * cannot read, so that a caller can keep the value it had. LeadingNumber serves both: it parts a
 * number from what follows, and its callers judge the unit. Font sizes come out in half-points,
 * held within fixed bounds.
 */
#include "platform/webview/HtmlCss.h"

#include <algorithm>
#include <iterator>

namespace {

// The colour is packed as 0xRRGGBB.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};

// The sixteen HTML colours and the other names documents commonly use; sorted by name.
constexpr NamedColor kColors[] = {
    {"aqua", 0x00FFFF},      {"beige", 0xF5F5DC},   {"black", 0x000000},     {"blue", 0x0000FF},
    {"brown", 0xA52A2A},     {"crimson", 0xDC143C}, {"cyan", 0x00FFFF},      {"darkblue", 0x00008B},
    {"darkgray", 0xA9A9A9},  {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkred", 0x8B0000},
    {"fuchsia", 0xFF00FF},   {"gold", 0xFFD700},    {"gray", 0x808080},      {"green", 0x008000},
    {"grey", 0x808080},      {"indigo", 0x4B0082},  {"lightblue", 0xADD8E6}, {"lightgray", 0xD3D3D3},
    {"lightgrey", 0xD3D3D3}, {"lime", 0x00FF00},    {"magenta", 0xFF00FF},   {"maroon", 0x800000},
    {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xFFA500},    {"pink", 0xFFC0CB},
    {"purple", 0x800080},    {"red", 0xFF0000},     {"silver", 0xC0C0C0},    {"skyblue", 0x87CEEB},
    {"teal", 0x008080},      {"violet", 0xEE82EE},  {"white", 0xFFFFFF},     {"yellow", 0xFFFF00},
};

// Knows lower case only; ParseHtmlColor lowers its text before any digit gets here. -1 marks a
// character that is no digit.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<RgbColor> ParseHexDigits(std::string_view h) {
    if (h.size() != 3 && h.size() != 6) return std::nullopt;
    int v[6];
    for (size_t i = 0; i < h.size(); ++i)
        if ((v[i] = Hex(h[i])) < 0) return std::nullopt;
    // Times 17 doubles a digit: f is 15 and gives 255 (ff), 8 gives 136 (88), so f80 equals
    // ff8800.
    if (h.size() == 3)
        return RgbColor{uint8_t(v[0] * 17), uint8_t(v[1] * 17), uint8_t(v[2] * 17)};
    return RgbColor{uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
}

// Parses a leading CSS number: a sign, digits, a fraction, an exponent ("-1.5", ".5e1"); returns
// the rest in `rest`. Written out rather than through strtod, whose hexadecimal, infinity and
// locale forms a style never holds and whose library costs the runtime some 15 KB.
std::optional<double> LeadingNumber(std::string_view text, std::string_view& rest) {
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    double value = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, digits = true)
        value = value * 10 + (text[at] - '0');
    if (at < text.size() && text[at] == '.') {
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        double scale = 1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, digits = true)
            value += (text[at] - '0') * (scale /= 10);
    }
    // A lone sign or point is not a number; `rest` is left untouched on failure.
    if (!digits) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t e = at + 1;
        const bool down = e < text.size() && text[e] == '-';
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        int exponent = 0;
        const size_t first = e;
        // The cap at 99 keeps the int from overflowing and the scaling loop short, however many
        // digits the exponent has.
        for (; e < text.size() && text[e] >= '0' && text[e] <= '9'; ++e) exponent = std::min(exponent * 10 + (text[e] - '0'), 99);
        if (e > first) {  // "1em" is a number and a unit, not an exponent
            for (int i = 0; i < exponent; ++i) value = down ? value / 10 : value * 10;
            at = e;
        }
    }
    if (negative) value = -value;
    // The limit also catches a value that has run to infinity, so callers can scale the result and
    // convert it to int.
    if (value > 1e6 || value < -1e6) return std::nullopt;
    rest = TrimAscii(text.substr(at));
    return value;
}

// Expects the text between the parentheses, with commas between its three values; a missing comma
// or number refuses the whole colour.
std::optional<RgbColor> ParseRgbFunction(std::string_view args) {
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        args = TrimAscii(args);
        std::string_view rest;
        std::optional<double> v = LeadingNumber(args, rest);
        if (!v) return std::nullopt;
        double value = *v;
        // A percentage is taken of 255: 50% is 127.5 and rounds to 128 below.
        if (!rest.empty() && rest[0] == '%') value = value * 255 / 100, rest.remove_prefix(1);
        // Clamped before the conversion, so 300 becomes 255 and -5 becomes 0.
        parts[i] = static_cast<int>(std::clamp(value, 0.0, 255.0) + 0.5);
        rest = TrimAscii(rest);
        if (i < 2) {
            if (rest.empty() || rest[0] != ',') return std::nullopt;
            rest.remove_prefix(1);
        }
        args = rest;
    }
    return RgbColor{uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2])};
}

// Keeps sizes between 2 pt and 200 pt and rounds to the nearest half-point, so the result also
// fits a 16-bit field.
int ClampHalfPoints(double halfPoints) {
    return static_cast<int>(std::clamp(halfPoints, 4.0, 400.0) + 0.5);
}

}  // namespace


// Returns a view into the same characters, valid only as long as the caller's text.
std::string_view TrimAscii(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<RgbColor> ParseHtmlColor(std::string_view text) {
    std::string s = LowerCaseAscii(TrimAscii(text));
    if (s.empty()) return std::nullopt;
    if (s[0] == '#') return ParseHexDigits(std::string_view(s).substr(1));
    // The closing parenthesis makes the text at least five characters long, so size() - 5 cannot
    // wrap.
    if (s.compare(0, 4, "rgb(") == 0 && s.back() == ')')
        return ParseRgbFunction(std::string_view(s).substr(4, s.size() - 5));
    // A binary search, so a colour added to the table must go in its sorted place.
    auto it = std::lower_bound(std::begin(kColors), std::end(kColors), s,
                               [](const NamedColor& c, const std::string& n) { return c.name < n; });
    if (it != std::end(kColors) && it->name == s)
        return RgbColor{uint8_t(it->rgb >> 16), uint8_t(it->rgb >> 8), uint8_t(it->rgb)};
    return ParseHexDigits(s);  // bgcolor=ff0000 without the '#'
}

// Sizes outside 1..7 are clamped; size 3 gives 24 half-points, or 12 pt.
int LegacyFontHalfPoints(int size) {
    static constexpr int kHalfPoints[7] = {15, 20, 24, 27, 36, 48, 72};
    return kHalfPoints[std::clamp(size, 1, 7) - 1];
}

// "+2" gives 5, "-1" gives 2, "-9" is clamped to 1 and "12" to 7.
std::optional<int> ParseFontSizeAttribute(std::string_view text) {
    text = TrimAscii(text);
    if (text.empty()) return std::nullopt;
    int sign = 0;
    if (text[0] == '+' || text[0] == '-') sign = text[0] == '+' ? 1 : -1, text.remove_prefix(1);
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    int value = text[0] - '0';
    if (text.size() > 1 && text[1] >= '0' && text[1] <= '9') value = 10;  // anything big is 7
    return std::clamp(sign == 0 ? value : 3 + sign * value, 1, 7);
}

// Absolute sizes ignore `current`; em, ex, %, smaller and larger are computed from it. A negative
// size or an unknown unit gives nullopt.
std::optional<int> ParseCssFontSize(std::string_view text, int current) {
    std::string s = LowerCaseAscii(TrimAscii(text));
    static constexpr struct { const char* name; int halfPoints; } kKeywords[] = {
        {"xx-small", 14}, {"x-small", 15}, {"small", 20}, {"medium", 24},
        {"large", 27},    {"x-large", 36}, {"xx-large", 48}};
    for (const auto& k : kKeywords)
        if (s == k.name) return k.halfPoints;
    if (s == "smaller") return ClampHalfPoints(current / 1.2);
    if (s == "larger") return ClampHalfPoints(current * 1.2);
    std::string_view unit;
    std::optional<double> v = LeadingNumber(s, unit);
    if (!v || *v < 0) return std::nullopt;
    if (unit == "pt") return ClampHalfPoints(*v * 2);
    // A pixel counts as three quarters of a point, that is 1.5 half-points: 16px gives 24, or 12
    // pt. A bare number is read as pixels.
    if (unit == "px" || unit.empty()) return ClampHalfPoints(*v * 1.5);
    // With 24 in effect, 1.5em and 150% both give 36, and 2ex gives 24.
    if (unit == "em") return ClampHalfPoints(*v * current);
    if (unit == "ex") return ClampHalfPoints(*v * current / 2);
    if (unit == "%") return ClampHalfPoints(*v * current / 100);
    return std::nullopt;
}

std::string FirstFontFamily(std::string_view list) {
    size_t comma = list.find(',');
    std::string_view first = TrimAscii(list.substr(0, comma));
    if (first.size() >= 2 && (first.front() == '"' || first.front() == '\'') && first.back() == first.front())
        first = TrimAscii(first.substr(1, first.size() - 2));
    std::string name;
    // Braces, backslash and semicolon are syntax in an RTF font table and must not come in with a
    // name. Control and non-ASCII characters are dropped too, and the name is cut to 64 bytes.
    for (char c : first.substr(0, 64))
        if (c != '{' && c != '}' && c != '\\' && c != ';' && c >= 0x20 && c < 0x7F) name += c;
    std::string lower = LowerCaseAscii(name);
    if (lower == "serif") return "Times New Roman";
    if (lower == "sans-serif") return "Arial";
    if (lower == "monospace") return "Courier New";
    return name;
}

// Declarations are reported in the order written, so a later one can override an earlier one. The
// views passed on are good only during the call, as `property` is a local string.
void ForEachCssDeclaration(std::string_view style,
                           const std::function<void(std::string_view, std::string_view)>& declaration) {
    while (!style.empty()) {
        size_t semi = style.find(';');
        std::string_view item = style.substr(0, semi);
        // `style` moves on before an item is judged, so skipping one without a colon still makes
        // progress.
        style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
        size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        std::string property = LowerCaseAscii(TrimAscii(item.substr(0, colon)));
        std::string_view value = TrimAscii(item.substr(colon + 1));
        std::string lowerValue = LowerCaseAscii(value);
        size_t important = lowerValue.find("!important");
        // The position found in the lowered copy is used in the original text, which keeps the
        // value's own case for font names.
        if (important != std::string::npos) value = TrimAscii(value.substr(0, important));
        if (!property.empty() && !value.empty()) declaration(property, value);
    }
}
