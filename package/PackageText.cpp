/*
 * Brings package bytes to UTF-8 under two policies: a name that does not fit is refused, a text is
 * repaired.
 */
#include "package/PackageText.h"

#include "paths/Utf8.h"

namespace package {

std::optional<std::string> NameFromPackage(std::string_view bytes, text::Encoding encoding) {
    if (encoding == text::Encoding::Ansi) return text::AnsiToUtf8(bytes);
    if (!IsUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::string TextFromPackage(std::string_view bytes, text::Encoding encoding) {
    if (encoding == text::Encoding::Ansi) return text::AnsiTextToUtf8(bytes);
    if (IsUtf8(bytes)) return std::string(bytes);
    const std::string all(bytes);
    std::string utf8;
    for (size_t i = 0; i < all.size();) {
        const size_t from = i;
        // On success `i` stands behind the character, so its source bytes are copied unchanged.
        if (DecodeUtf8(all, i)) {
            utf8.append(all, from, i - from);
        } else {
            EncodeUtf8(0xFFFD, utf8);
            // Moves on after a bad byte, so the loop cannot stall.
            ++i;
        }
    }
    return utf8;
}

}  // namespace package
