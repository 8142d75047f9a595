/*
 * Builds a Windows version resource as a tree of nested blocks, from the leaves up.
 * VersionResource turns the product version into the fixed binary part, makes one string entry per
 * non-empty text, and wraps both in parent blocks. A child must be complete before its parent is
 * built, because a block's length covers all the children inside it. Utf16 converts every key and
 * text on the way, and ParseVersionNumber supplies the four numeric parts. The functions share no
 * state.
 */
#include "builder/VersionResource.h"

#include <vector>

#include "builder/BuildError.h"
#include "builder/PeImage.h"

namespace {

void AppendText(std::string& out, const std::u16string& text) {
    for (char16_t c : text) Append16(out, static_cast<uint16_t>(c));
    Append16(out, 0);
}

// Alignment is counted from the start of out. It still holds after nesting because Block places
// each child at a multiple of 4.
void Pad4(std::string& out) {
    while (out.size() % 4) out += '\0';
}

// One block: length, value length, type, key, value, children; each part 4-aligned.
std::string Block(const std::string& key, const std::string& value, uint16_t valueLength, bool text,
                  const std::vector<std::string>& children = {}) {
    // Six bytes are held for the three header words, as the total length is known only at the end.
    // For "Translation" the key ends at 6 + 24 = 30, padding brings it to 32, and the 4-byte value
    // makes the length 36.
    std::string out(6, '\0');
    AppendText(out, Utf16(key));
    Pad4(out);
    out += value;
    for (const std::string& child : children) {
        Pad4(out);
        out += child;
    }
    Put16(out, 0, static_cast<uint16_t>(out.size()));
    Put16(out, 2, valueLength);
    Put16(out, 4, text ? 1 : 0);
    return out;
}

std::string StringEntry(const std::string& key, const std::string& value) {
    std::string text;
    const std::u16string wide = Utf16(value);
    AppendText(text, wide);
    // The value length of a text counts UTF-16 units with the closing zero, not bytes: "Ab" gives
    // 3.
    return Block(key, text, static_cast<uint16_t>(wide.size() + 1), true);
}

}  // namespace

std::u16string Utf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // C0, C1 and F5 upwards start no valid sequence, so they get extra = 0 like ASCII.
        const size_t extra = lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF5 ? 3 : 0;
        uint32_t code = lead & (0x7F >> (extra + 1));
        bool valid = extra > 0 && i + extra < text.size();
        for (size_t k = 1; valid && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms and surrogates encoded as three bytes are refused; each of their bytes
        // then becomes a Latin-1 character.
        if (valid && extra == 2) valid = code >= 0x800 && (code < 0xD800 || code >= 0xE000);
        if (valid && extra == 3) valid = code >= 0x10000 && code <= 0x10FFFF;
        if (!valid) {  // ASCII, or a byte that is not UTF-8: its Latin-1 character
            out += static_cast<char16_t>(lead);
            ++i;
        } else if (code >= 0x10000) {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            i += extra + 1;
        } else {
            out += static_cast<char16_t>(code);
            i += extra + 1;
        }
    }
    return out;
}

std::optional<std::array<uint16_t, 4>> ParseVersionNumber(const std::string& text) {
    std::array<uint16_t, 4> parts = {0, 0, 0, 0};
    size_t part = 0, digits = 0;
    uint32_t value = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end of the text closes a part just as a dot does, so "", "1." and "1..2" fail on
        // digits == 0, and a fifth part fails on part == 4.
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part == 4) return std::nullopt;
            parts[part++] = static_cast<uint16_t>(value);
            value = 0;
            digits = 0;
        } else if (text[i] >= '0' && text[i] <= '9' && digits < 5) {
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
            ++digits;
            if (value > 65535) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return parts;
}

std::string VersionResource(const VersionStrings& s) {
    const std::array<uint16_t, 4> number = ParseVersionNumber(s.productVersion).value_or(std::array<uint16_t, 4>{0, 0, 0, 0});
    const uint32_t high = static_cast<uint32_t>(number[0]) << 16 | number[1];
    const uint32_t low = static_cast<uint32_t>(number[2]) << 16 | number[3];
    std::string fixed;
    for (uint32_t field : {0xFEEF04BDu, 0x00010000u, high, low, high, low, 0x3Fu, 0u, 0x00040004u /* Windows NT */,
                           1u /* application */, 0u, 0u, 0u})
        Append32(fixed, field);

    std::vector<std::string> strings;
    auto add = [&](const char* key, const std::string& value) {
        if (Utf16(value).size() > kLongestVersionText)
            throw EBuildError(std::string("the version information's ") + key + " is longer than " +
                              std::to_string(kLongestVersionText) + " characters");
        if (!value.empty()) strings.push_back(StringEntry(key, value));
    };
    add("CompanyName", s.company);
    add("FileDescription", s.description.empty() ? s.productName : s.description);
    add("FileVersion", s.productVersion);
    add("LegalCopyright", s.copyright);
    add("ProductName", s.productName);
    add("ProductVersion", s.productVersion);

    std::string translation;
    Append16(translation, 0x0409);  // US English
    Append16(translation, 1200);    // UTF-16
    // The table's name is the translation pair in hexadecimal, 0409 and 04B0 (1200). Change both
    // together, since readers look the table up by that pair.
    const std::string table = Block("040904B0", "", 0, true, strings);
    const std::string stringInfo = Block("StringFileInfo", "", 0, true, {table});
    const std::string varInfo = Block("VarFileInfo", "", 0, true, {Block("Translation", translation, 4, false)});
    return Block("VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), false, {stringInfo, varInfo});
}
