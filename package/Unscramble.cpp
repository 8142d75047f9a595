/*
 * XORs leading bytes with their 1-based positions, so a second run restores them.
 */
#include "package/Unscramble.h"

#include <cstdint>

std::string Unscramble(std::string value) {
    // Of 300 bytes the first 44 change; of 256, none.
    size_t count = value.size() % 256;
    for (size_t i = 1; i <= count; ++i) value[i - 1] = static_cast<char>(value[i - 1] ^ static_cast<uint8_t>(i));
    return value;
}
