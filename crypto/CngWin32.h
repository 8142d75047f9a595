// What the *Win32.cpp files of this folder share of the system's cryptography (CNG,
// bcrypt.dll). Only calls that Windows 7 has: no pseudo-handles, no BCryptHash.
#pragma once
#include <windows.h>
#include <bcrypt.h>

#include "crypto/Crypto.h"

namespace crypto::cng {

// Missing from the mingw headers.
inline constexpr NTSTATUS kAuthTagMismatch = static_cast<NTSTATUS>(0xC000A002L);

// One text for every failure of the system's cryptography: none of them is the user's to mend.
inline constexpr const char* kFailed = "The system's cryptography failed";

inline bool Succeeded(NTSTATUS status) { return status >= 0; }

// Raises ECryptoError(what); out of line, so that no call's check carries the throw.
[[noreturn]] void Fail(const char* what);

inline void Check(NTSTATUS status, const char* what) {
    if (!Succeeded(status)) Fail(what);
}

// One complete GCM message: its nonce, associated data and tag.
inline BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO MessageInfo(const uint8_t* nonce, std::string_view aad,
                                                          const uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<PUCHAR>(nonce);
    info.cbNonce = kNonceSize;
    info.pbAuthData = reinterpret_cast<PUCHAR>(const_cast<char*>(aad.data()));
    info.cbAuthData = static_cast<ULONG>(aad.size());
    info.pbTag = const_cast<PUCHAR>(tag);
    info.cbTag = kTagSize;
    return info;
}

// A buffer the system is given for an empty message: with no output buffer it only tells the
// size it would write, and neither checks nor makes a tag.
inline PUCHAR Buffer(const uint8_t* bytes, UCHAR& standIn) {
    return bytes ? const_cast<PUCHAR>(bytes) : &standIn;
}

}  // namespace crypto::cng
