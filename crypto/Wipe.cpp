#include <cstring>

#include "crypto/Crypto.h"

namespace crypto {

void Wipe(void* bytes, size_t size) {
    // Stores through a volatile pointer are not dropped as dead.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    while (size--) *p++ = 0;
}

TKeyBytes::TKeyBytes(const TKeyBytes& other) { std::memcpy(bytes, other.bytes, sizeof bytes); }

TKeyBytes& TKeyBytes::operator=(const TKeyBytes& other) {
    std::memcpy(bytes, other.bytes, sizeof bytes);
    return *this;
}

}  // namespace crypto
