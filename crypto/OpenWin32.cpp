// What the runtime needs of the system's cryptography: deriving a key from a password and
// opening sealed messages. Plain calls on plain handles, each owned by the object it serves.
#include <climits>

#include "crypto/CngWin32.h"

namespace crypto {

using namespace cng;

void cng::Fail(const char* what) { throw ECryptoError(what); }

namespace {

// PBKDF2-HMAC-SHA256 through an HMAC provider opened into `hmac`, which the caller closes
// whatever this returns.
NTSTATUS Derive(BCRYPT_ALG_HANDLE& hmac, std::string_view password, std::string_view salt, uint64_t iterations,
                uint8_t* out, size_t size) {
    if (iterations == 0 || password.size() > ULONG_MAX || salt.size() > ULONG_MAX || size > ULONG_MAX)
        Fail(kFailed);
    NTSTATUS status = BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    if (Succeeded(status))
        status = BCryptDeriveKeyPBKDF2(hmac, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                                       static_cast<ULONG>(password.size()),
                                       reinterpret_cast<PUCHAR>(const_cast<char*>(salt.data())),
                                       static_cast<ULONG>(salt.size()), iterations, out, static_cast<ULONG>(size), 0);
    return status;
}

// A provider of its own for the key, set to GCM, and the key object, which the system keeps
// (Windows 7 and later); the key's owner releases whatever this got.
NTSTATUS MakeKey(BCRYPT_ALG_HANDLE& algorithm, BCRYPT_KEY_HANDLE& key, const TKeyBytes& bytes) {
    NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0);
    if (Succeeded(status))
        status = BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE,
                                   reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                   sizeof BCRYPT_CHAIN_MODE_GCM, 0);
    if (Succeeded(status))
        status = BCryptGenerateSymmetricKey(algorithm, &key, nullptr, 0, const_cast<PUCHAR>(bytes.bytes),
                                            sizeof bytes.bytes, 0);
    return status;
}

}  // namespace

void DerivePbkdf2Sha256(std::string_view password, std::string_view salt, uint64_t iterations, uint8_t* out,
                        size_t size) {
    BCRYPT_ALG_HANDLE hmac = nullptr;
    const NTSTATUS status = Derive(hmac, password, salt, iterations, out, size);
    if (hmac) BCryptCloseAlgorithmProvider(hmac, 0);
    Check(status, kFailed);
}

TAesGcm::TAesGcm(const TKeyBytes& key) : TAesGcm() { Check(MakeKey(algorithm_, key_, key), kFailed); }

// The derivation's HMAC provider is held where the key's provider goes, and closed before that
// is opened: the destructor is the one owner that releases what a failure left, and the derived
// bytes are wiped as the constructor returns or fails.
TAesGcm::TAesGcm(std::string_view password, std::string_view salt, uint32_t iterations) : TAesGcm() {
    TKeyBytes key;
    NTSTATUS status = Derive(algorithm_, password, salt, iterations, key.bytes, sizeof key.bytes);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
    algorithm_ = nullptr;
    if (Succeeded(status)) status = MakeKey(algorithm_, key_, key);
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
