// The system's cryptography behind one small interface: key derivation (PBKDF2-HMAC-SHA256),
// AES-256-GCM and random bytes. The runtime and the Windows build of the builder use the
// system's own (CNG, *Win32.cpp: only calls Windows 7 has), the native builder and tests
// OpenSSL's libcrypto (*OpenSsl.cpp). Both give the same bytes.
//
// Sealing and random bytes are the builder's; they live in files of their own, so that the
// runtime, which only opens, links neither.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Exceptions.h"

namespace crypto {

inline constexpr size_t kKeySize = 32;  // AES-256
inline constexpr size_t kNonceSize = 12;
inline constexpr size_t kTagSize = 16;

// The system's cryptography could not do what was asked (not: a wrong key or damaged data,
// which Open reports as false). No class of its own: no caller tells it apart from another
// failure, its text says what failed, and a class cost the runtime a quarter of a kilobyte.
using ECryptoError = Exception;

// Overwrites secret bytes in a way the compiler keeps.
void Wipe(void* bytes, size_t size);

// Key material that is wiped when it goes.
struct TKeyBytes {
    uint8_t bytes[kKeySize] = {};
    TKeyBytes() = default;
    TKeyBytes(const TKeyBytes& other);
    TKeyBytes& operator=(const TKeyBytes& other);
    ~TKeyBytes() { Wipe(bytes, sizeof bytes); }
};

// PBKDF2 with HMAC-SHA256 (RFC 8018), `size` bytes into `out`.
void DerivePbkdf2Sha256(std::string_view password, std::string_view salt, uint64_t iterations, uint8_t* out,
                        size_t size);

// An AES-256-GCM key held by the system's cryptography: 12-byte nonces, 16-byte tags, one
// complete message a call. No interface above it: the runtime has this one kind of key, and an
// interface cost it a table and type information for each.
class TAesGcm {
public:
    explicit TAesGcm(const TKeyBytes& key);
    // The key PBKDF2-HMAC-SHA256(password, salt, iterations) gives, derived and made in one
    // call, so that its bytes never leave the object (the runtime's one way to a key).
    TAesGcm(std::string_view password, std::string_view salt, uint32_t iterations);
    ~TAesGcm();
    TAesGcm(const TAesGcm&) = delete;
    TAesGcm& operator=(const TAesGcm&) = delete;

    // Authenticates `size` bytes of ciphertext with `aad` and their tag and decrypts them into
    // `out` (room for `size` bytes). False when they do not authenticate: `out` may then hold
    // anything, and nothing of it may be used.
    bool Open(const uint8_t* nonce, std::string_view aad, const uint8_t* sealed, size_t size, const uint8_t* tag,
              uint8_t* out) const;
    // Encrypts `size` bytes into `out` and gives their tag (builder only).
    void Seal(const uint8_t* nonce, std::string_view aad, const uint8_t* plain, size_t size, uint8_t* out,
              uint8_t* tag) const;

private:
    // Constructed as soon as this returns, so that the destructor releases what a failing
    // constructor had got.
    TAesGcm() = default;

    void* algorithm_ = nullptr;  // the backend's provider, if it has one
    void* key_ = nullptr;        // the backend's key object
};

// Bytes from the system's cryptographic random source (builder only).
void RandomBytes(void* out, size_t size);

}  // namespace crypto
