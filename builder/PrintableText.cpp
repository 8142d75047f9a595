/*
 * Copies printable UTF-8 characters through unchanged and writes the bytes of everything else as
 * \xNN.
 */
#include "builder/PrintableText.h"

#include "paths/Utf8.h"

std::string PrintableText(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        std::optional<uint32_t> c = DecodeUtf8(bytes, i);
        if (c && *c >= 0x20 && *c != 0x7F && !(*c >= 0x80 && *c < 0xA0)) {
            out.append(bytes, start, i - start);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[start]);
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 15];
        // Resumes one byte on, wherever decoding stopped, so U+0085, stored as C2 85, shows as
        // \xC2\x85.
        i = start + 1;
    }
    return out;
}
