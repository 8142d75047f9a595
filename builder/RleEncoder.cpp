#include "builder/Encoders.h"

// Interim encoder: literals only, each escape byte doubled with 0x00. Valid but uncompressed.
std::string EncodeRle(std::string_view data) {
    std::string out;
    for (char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == 0x94) out += '\0';
    }
    return out;
}
