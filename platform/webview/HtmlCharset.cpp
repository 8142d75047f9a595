/*
 * Turns the bytes of an HTML document into UTF-8 in two steps: DetectHtmlCharset picks the
 * character set from the strongest evidence at hand, and DecodeHtmlToUtf8 converts by that choice.
 * The conversions share AppendUtf8, which writes one code point, and NextUtf8, which reads one and
 * moves its position on even over broken input. Broken UTF-8 sequences and unpaired surrogates
 * become U+FFFD rather than errors, and no function keeps state between calls.
 */
#include "platform/webview/HtmlCharset.h"

#include <algorithm>
#include <cctype>

#include "platform/StringList.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their C1 value, as browsers do.
constexpr uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}


// The needle must be in lower case, since only the haystack's characters are lowered. The bound is
// a sum, not a difference, so a needle longer than the haystack gives npos instead of wrapping
// below zero.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() &&
               LowerAscii(haystack[i + k]) == needle[k])
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The label after "charset" inside the first meta tag that names one.
std::string_view MetaCharsetLabel(std::string_view head) {
    size_t pos = 0;
    while ((pos = FindNoCase(head, "<meta", pos)) != std::string_view::npos) {
        size_t end = head.find('>', pos);
        // A tag that lacks its '>' runs to the end of the bytes handed in.
        std::string_view tag = head.substr(pos, end == std::string_view::npos ? head.npos : end - pos);
        size_t at = FindNoCase(tag, "charset", 0);
        if (at != std::string_view::npos) {
            // Seven is the length of "charset". The word may stand anywhere in the tag, so
            // charset="utf-8" and content="text/html; charset=utf-8" both give utf-8.
            size_t i = at + 7;
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
            if (i < tag.size() && tag[i] == '=') {
                ++i;
                while (i < tag.size() && (tag[i] == ' ' || tag[i] == '"' || tag[i] == '\'')) ++i;
                size_t start = i;
                while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) ||
                                          tag[i] == '-' || tag[i] == '_' || tag[i] == ':'))
                    ++i;
                if (i > start) return tag.substr(start, i - start);
            }
        }
        // Steps past "<meta", so that a tag naming no charset is not found again for ever.
        pos += 5;
    }
    return {};
}

// Reads two bytes at a time; a last odd byte has no partner and is dropped.
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
    auto unit = [&](size_t i) -> uint32_t {
        uint8_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    size_t i = 0;
    while (i + 1 < bytes.size()) {
        uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            uint32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        // After an unpaired surrogate the following unit has not been consumed, so it is decoded
        // in its own right.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
}

}  // namespace

// Byte 0x80 gives U+20AC through the table; from 0xA0 up a byte equals its code point, as in
// Latin-1.
uint32_t Windows1252ToUnicode(uint8_t byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kHigh1252[byte - 0x80] : byte;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before
    // the length is chosen.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// `pos` must be below text.size(). At least one byte is consumed on each call, which is what ends
// the callers' loops.
uint32_t NextUtf8(std::string_view text, size_t& pos) {
    uint8_t lead = static_cast<uint8_t>(text[pos++]);
    if (lead < 0x80) return lead;
    int extra;
    uint32_t cp, minimum;
    // The lead byte gives the number of continuation bytes and the smallest code point that needs
    // that length. C0, C1 and F5 upwards can start no valid sequence.
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, cp = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, cp = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, cp = lead & 0x07, minimum = 0x10000;
    else return kReplacement;
    size_t p = pos;
    for (int k = 0; k < extra; ++k, ++p) {
        if (p >= text.size() || (static_cast<uint8_t>(text[p]) & 0xC0) != 0x80) {
            pos = p;  // resynchronise at the first byte that does not continue the sequence
            return kReplacement;
        }
        cp = cp << 6 | (static_cast<uint8_t>(text[p]) & 0x3F);
    }
    pos = p;
    // Refuses overlong forms: E0 80 80 has the right shape but yields 0, below the minimum of
    // 0x800. All its bytes are consumed by then, so it gives a single U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

HtmlCharset HtmlCharsetFromLabel(std::string_view label) {
    std::string l = LowerCaseAscii(label);
    if (l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8") return HtmlCharset::Utf8;
    if (l == "utf-16be") return HtmlCharset::Utf16BE;
    if (l == "utf-16" || l == "utf-16le" || l == "unicode") return HtmlCharset::Utf16LE;
    return HtmlCharset::Windows1252;
}

// The order is the precedence: a byte order mark beats the server's declaration, which beats a
// meta tag, which beats the fallback.
HtmlCharset DetectHtmlCharset(std::string_view bytes, std::string_view declared, HtmlCharset fallback) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return HtmlCharset::Utf8;
    if (StartsWith(bytes, "\xFF\xFE")) return HtmlCharset::Utf16LE;
    if (StartsWith(bytes, "\xFE\xFF")) return HtmlCharset::Utf16BE;
    // Even an unknown declared label settles the matter, as Windows-1252; the meta tags are then
    // not looked at.
    if (!declared.empty()) return HtmlCharsetFromLabel(declared);
    std::string_view meta = MetaCharsetLabel(bytes.substr(0, 4096));
    if (meta.empty()) return fallback;
    HtmlCharset charset = HtmlCharsetFromLabel(meta);
    // A meta tag readable as ASCII cannot truly mean UTF-16; browsers take UTF-8 then.
    return charset == HtmlCharset::Windows1252 ? charset : HtmlCharset::Utf8;
}

std::string DecodeHtmlToUtf8(std::string_view bytes, HtmlCharset charset) {
    std::string out;
    // The spare eighth leaves room for Windows-1252 bytes that grow to two or three bytes in
    // UTF-8.
    out.reserve(bytes.size() + bytes.size() / 8);
    switch (charset) {
    case HtmlCharset::Utf16LE:
    case HtmlCharset::Utf16BE: {
        bool big = charset == HtmlCharset::Utf16BE;
        // Only the mark of the chosen byte order is removed; left in, it would come out as a
        // U+FEFF character.
        if (StartsWith(bytes, big ? "\xFE\xFF" : "\xFF\xFE")) bytes.remove_prefix(2);
        DecodeUtf16(bytes, big, out);
        break;
    }
    case HtmlCharset::Utf8: {
        if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t start = pos;
            uint32_t cp = NextUtf8(bytes, pos);
            // A well-formed sequence is copied as it stands; only a broken one is written anew.
            if (cp < 0x80 || cp != kReplacement) out.append(bytes.substr(start, pos - start));
            else AppendUtf8(out, kReplacement);
        }
        break;
    }
    case HtmlCharset::Windows1252:
        for (char c : bytes) AppendUtf8(out, Windows1252ToUnicode(static_cast<uint8_t>(c)));
        break;
    }
    return out;
}
