#include "builder/Encoders.h"

#include <cstddef>

// Runs of 3 to 255 equal bytes become the byte, 0x94 and the run's length; longer runs are cut
// after 255 and go on with a literal. A 0x94 byte is always written 0x94 0x00 and never stands
// in a run, so the run code always follows the literal it repeats.
std::string EncodeRle(std::string_view data) {
    constexpr unsigned char kEscape = 0x94;
    constexpr size_t kLongestRun = 255;
    std::string out(2 * data.size(), '\0');  // the worst case: every byte a 0x94
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const unsigned char* end = p + data.size();
    while (p != end) {
        unsigned char b = *p;
        if (b == kEscape) {
            *o++ = kEscape;
            *o++ = 0;
            ++p;
            continue;
        }
        const unsigned char* run = p + 1;
        const unsigned char* runLimit = end - p > static_cast<ptrdiff_t>(kLongestRun) ? p + kLongestRun : end;
        while (run != runLimit && *run == b) ++run;
        size_t length = static_cast<size_t>(run - p);
        *o++ = b;
        if (length >= 3) {
            *o++ = kEscape;
            *o++ = static_cast<unsigned char>(length);
        } else if (length == 2) {
            *o++ = b;
        }
        p = run;
    }
    out.resize(static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
    return out;
}
