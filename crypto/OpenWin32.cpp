// What the runtime needs of the system's cryptography: deriving a key from a password and
// opening sealed messages. Plain calls on plain handles, each owned by the object it serves.
#include <climits>

#include "crypto/CngWin32.h"

namespace crypto {

using namespace cng;

void cng::Fail(const char* what) { throw ECryptoError(what); }

namespace {

// The HMAC-SHA256 provider of one derivation.
class THmacProvider {
public:
    THmacProvider() {
        Check(BCryptOpenAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
              kFailed);
    }
    ~THmacProvider() { BCryptCloseAlgorithmProvider(handle_, 0); }
    THmacProvider(const THmacProvider&) = delete;
    THmacProvider& operator=(const THmacProvider&) = delete;
    BCRYPT_ALG_HANDLE Handle() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

}  // namespace

void DerivePbkdf2Sha256(std::string_view password, std::string_view salt, uint64_t iterations, uint8_t* out,
                        size_t size) {
    if (iterations == 0 || password.size() > ULONG_MAX || salt.size() > ULONG_MAX || size > ULONG_MAX)
        Fail(kFailed);
    const THmacProvider hmac;
    Check(BCryptDeriveKeyPBKDF2(hmac.Handle(), reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                                static_cast<ULONG>(password.size()),
                                reinterpret_cast<PUCHAR>(const_cast<char*>(salt.data())),
                                static_cast<ULONG>(salt.size()), iterations, out, static_cast<ULONG>(size), 0),
          kFailed);
}

// Each key has a provider of its own, set to GCM; the system keeps the key object itself
// (Windows 7 and later).
TAesGcm::TAesGcm(const TKeyBytes& key) : TAesGcm() {
    NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_AES_ALGORITHM, nullptr, 0);
    if (Succeeded(status))
        status = BCryptSetProperty(algorithm_, BCRYPT_CHAINING_MODE,
                                   reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                   sizeof BCRYPT_CHAIN_MODE_GCM, 0);
    if (Succeeded(status))
        status = BCryptGenerateSymmetricKey(algorithm_, &key_, nullptr, 0, const_cast<PUCHAR>(key.bytes),
                                            sizeof key.bytes, 0);
    Check(status, kFailed);
}

TAesGcm::~TAesGcm() {
    if (key_) BCryptDestroyKey(key_);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
}

bool TAesGcm::Open(const uint8_t* nonce, std::string_view aad, const uint8_t* sealed, size_t size, const uint8_t* tag,
                   uint8_t* out) const {
    if (size > ULONG_MAX) Fail(kFailed);
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = MessageInfo(nonce, aad, tag);
    ULONG written = 0;
    UCHAR in0 = 0, out0 = 0;
    const NTSTATUS status = BCryptDecrypt(key_, Buffer(sealed, in0), static_cast<ULONG>(size), &info, nullptr, 0,
                                          Buffer(out, out0), static_cast<ULONG>(size), &written, 0);
    if (status == kAuthTagMismatch) return false;
    Check(status, kFailed);
    return written == size;
}

}  // namespace crypto
