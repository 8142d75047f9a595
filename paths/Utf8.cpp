/*
 * Turns UTF-8 bytes into code points and back, and explains what is wrong with bytes that are not
 * UTF-8. DecodeUtf8 takes one sequence at a time, so a caller walks a string by passing the same
 * index until it reaches the end. FindUtf8Fault accepts exactly the same sequences but lets more
 * lead bytes through its first tests, so that it can name the kind of fault. DescribeUtf8Fault
 * words that result and needs the very text the fault was found in.
 */
#include "paths/Utf8.h"

std::optional<uint32_t> DecodeUtf8(const std::string& s, size_t& i) {
    if (i >= s.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t length;
    uint32_t c;
    // C0 and C1 could only begin overlong forms and F5 upward only values beyond U+10FFFF, so none
    // of them is taken as a lead byte.
    if (lead < 0x80) length = 1, c = lead;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
    else return std::nullopt;
    if (s.size() - i < length) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: E0 80 AF spells 0x2F, below the 0x800 that three bytes require,
    // and is refused.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    // The index moves only on success; after a failure the caller must stop or step on by itself,
    // or it would loop forever.
    i += length;
    return c;
}

// Nothing is checked here: a surrogate would be written as three bytes that DecodeUtf8 refuses.
// For example, U+00E9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
void EncodeUtf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<TUtf8Fault> FindUtf8Fault(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead < 0xC0) return TUtf8Fault{i, 1, TUtf8FaultKind::StrayContinuation, 0};
        if (lead >= 0xF8) return TUtf8Fault{i, 1, TUtf8FaultKind::NeverUsed, 0};
        // C0, C1 and F5-F7 get a length here, so that their sequences are reported below as
        // overlong or beyond Unicode with the value they spell.
        const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        uint32_t c = lead & (0x7F >> length);
        size_t have = 1;
        // Stops at the first byte that is no continuation, so `have` counts only bytes that belong
        // to the sequence.
        while (have < length && i + have < s.size() && (static_cast<unsigned char>(s[i + have]) & 0xC0) == 0x80)
            c = (c << 6) | (static_cast<unsigned char>(s[i + have++]) & 0x3F);
        if (have < length) return TUtf8Fault{i, have, TUtf8FaultKind::CutShort, 0};
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[length]) return TUtf8Fault{i, length, TUtf8FaultKind::Overlong, c};
        if (c >= 0xD800 && c <= 0xDFFF) return TUtf8Fault{i, length, TUtf8FaultKind::Surrogate, c};
        if (c > 0x10FFFF) return TUtf8Fault{i, length, TUtf8FaultKind::BeyondUnicode, c};
        i += length;
    }
    return std::nullopt;
}

namespace {

std::string Hex(uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // `digits` is a minimum: 0x2F with 4 gives "002F", while 0x140000 still gets all six digits.
    while (digits-- > 0 || value) {
        out.insert(out.begin(), kDigits[value & 15]);
        value >>= 4;
    }
    return out;
}

}  // namespace

std::string DescribeUtf8Fault(std::string_view text, const TUtf8Fault& fault) {
    std::string bytes;
    for (size_t k = 0; k < fault.length && fault.offset + k < text.size(); ++k)
        bytes += "\\x" + Hex(static_cast<unsigned char>(text[fault.offset + k]), 2);
    const std::string point = "U+" + Hex(fault.value, 4);
    switch (fault.kind) {
    case TUtf8FaultKind::StrayContinuation: return bytes + " is a continuation byte without a lead byte";
    case TUtf8FaultKind::NeverUsed: return bytes + " is a byte that UTF-8 never uses";
    case TUtf8FaultKind::CutShort: {
        const auto lead = static_cast<unsigned char>(text[fault.offset]);
        // Worked out again from the lead byte because fault.length holds only the bytes present:
        // E2 82 has two but announces three.
        const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return bytes + " begins a " + std::to_string(length) + "-byte sequence that is cut short";
    }
    case TUtf8FaultKind::Overlong: return bytes + " is an overlong form of " + point;
    case TUtf8FaultKind::Surrogate: return bytes + " encodes the surrogate " + point + ", which is no character";
    case TUtf8FaultKind::BeyondUnicode: return bytes + " encodes " + point + ", beyond U+10FFFF";
    }
    return bytes;
}
