// What only the builder needs of the system's cryptography: sealing messages and random bytes.
#include <climits>

#include "crypto/CngWin32.h"

namespace crypto {

using namespace cng;

// The nonce, the associated data and the place for the tag travel in `info`, so the call itself
// passes no IV. GCM adds no padding, so the output is as long as the input.
void TAesGcm::Seal(const uint8_t* nonce, std::string_view aad, const uint8_t* plain, size_t size, uint8_t* out,
                   uint8_t* tag) const {
    // The system takes lengths as a 32-bit ULONG; without this test the cast below would cut a
    // larger size_t.
    if (size > ULONG_MAX) throw ECryptoError("A message too long for the cipher");
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = MessageInfo(nonce, aad, tag);
    ULONG written = 0;
    UCHAR in0 = 0, out0 = 0;
    Check(BCryptEncrypt(static_cast<BCRYPT_KEY_HANDLE>(key_), Buffer(plain, in0), static_cast<ULONG>(size), &info, nullptr, 0,
                        Buffer(out, out0), static_cast<ULONG>(size), &written, 0),
          "The system's cryptography could not encrypt");
    if (written != size) throw ECryptoError("The system's cryptography could not encrypt");
}

void RandomBytes(void* out, size_t size) {
    if (size > ULONG_MAX) throw ECryptoError("Too many random bytes asked for");
    // A null algorithm handle goes with this flag, which picks the generator instead.
    Check(BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG),
          "The system's random source gave no bytes");
}

}  // namespace crypto
