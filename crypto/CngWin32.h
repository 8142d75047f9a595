// Thin owners of the system's cryptography handles (CNG, bcrypt.dll), for the *Win32.cpp
// files of this folder. Only calls that Windows 7 has: no pseudo-handles, no BCryptHash.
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

class TAlgorithm {
public:
    TAlgorithm(const wchar_t* name, ULONG flags) {
        Check(BCryptOpenAlgorithmProvider(&handle_, name, nullptr, flags), kFailed);
    }
    ~TAlgorithm() { BCryptCloseAlgorithmProvider(handle_, 0); }
    TAlgorithm(const TAlgorithm&) = delete;
    TAlgorithm& operator=(const TAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Handle() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// An AES-256-GCM key with the provider it was made by (which must outlive it).
class TGcmKey {
public:
    explicit TGcmKey(const TKeyBytes& key) : aes_(BCRYPT_AES_ALGORITHM, 0) {
        Check(BCryptSetProperty(aes_.Handle(), BCRYPT_CHAINING_MODE,
                                reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                sizeof BCRYPT_CHAIN_MODE_GCM, 0),
              kFailed);
        // The system keeps the key object itself (Windows 7 and later).
        Check(BCryptGenerateSymmetricKey(aes_.Handle(), &key_, nullptr, 0, const_cast<PUCHAR>(key.bytes),
                                         sizeof key.bytes, 0),
              kFailed);
    }
    ~TGcmKey() { BCryptDestroyKey(key_); }
    TGcmKey(const TGcmKey&) = delete;
    TGcmKey& operator=(const TGcmKey&) = delete;
    BCRYPT_KEY_HANDLE Handle() const { return key_; }

private:
    TAlgorithm aes_;
    BCRYPT_KEY_HANDLE key_ = nullptr;
};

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

inline TGcmKey& KeyOf(void* key) { return *static_cast<TGcmKey*>(key); }

// A buffer the system is given for an empty message: with no output buffer it only tells the
// size it would write, and neither checks nor makes a tag.
inline PUCHAR Buffer(const uint8_t* bytes, UCHAR& standIn) {
    return bytes ? const_cast<PUCHAR>(bytes) : &standIn;
}

}  // namespace crypto::cng
