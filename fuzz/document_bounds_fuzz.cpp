// Any bytes as an RTF document and as a plain text (UTF-16 units): the bounded document never
// grows much past its input or holds much more than the shown maximum, and a plain text keeps
// its beginning.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/DocumentBounds.h"

static void Check(bool condition) {
    if (!condition) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    // Every insertion (a line break, a row end, the note and the closing braces) stands for
    // shown text or a cell at least as long, or comes once.
    const std::string bounded = bounds::BoundRtf(rtf);
    Check(bounded.size() <= 2 * rtf.size() + 8 * bounds::kCutNote.size() + 64);

    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const std::u16string shown = bounds::BoundPlainText<char16_t>(text);
    Check(shown.size() <= bounds::kMaxShownCharacters * 3 / 2 + bounds::kCutNote.size() + 4);
    if (text.size() <= static_cast<size_t>(bounds::kLongLine)) Check(shown == text);
    size_t same = 0;
    while (same < shown.size() && same < text.size() && shown[same] == text[same]) ++same;
    Check(same >= std::min<size_t>(text.size(), bounds::kLongLine));
    return 0;
}
