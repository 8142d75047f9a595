#include "payload/SectionMarkers.h"

namespace {

// The words exist in our image only in lower case. Reading them through a volatile pointer
// keeps the compiler from folding the upper-casing into constants that would put the real
// words into the image (as string data or as a 32-bit immediate).
const char kStartWordLower[] = "so!#";
const char kEndWordLower[] = "eo!#";

std::string UpperWord(const char* lower) {
    const volatile char* p = lower;
    std::string word(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
        char c = p[i];
        word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return word;
}

}  // namespace

const std::string& StartMarker() {
    static const std::string word = UpperWord(kStartWordLower);
    return word;
}

const std::string& EndMarker() {
    static const std::string word = UpperWord(kEndWordLower);
    return word;
}
