// What the runtime needs of the system's cryptography: deriving a key from a password and
// opening sealed messages.
#include <climits>

#include "crypto/CngWin32.h"

namespace crypto {

using namespace cng;

void cng::Fail(const char* what) { throw ECryptoError(what); }

void DerivePbkdf2Sha256(std::string_view password, std::string_view salt, uint64_t iterations, uint8_t* out,
                        size_t size) {
    if (iterations == 0 || password.size() > ULONG_MAX || salt.size() > ULONG_MAX || size > ULONG_MAX)
        Fail(kFailed);
    TAlgorithm hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    Check(BCryptDeriveKeyPBKDF2(hmac.Handle(), reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                                static_cast<ULONG>(password.size()),
                                reinterpret_cast<PUCHAR>(const_cast<char*>(salt.data())),
                                static_cast<ULONG>(salt.size()), iterations, out, static_cast<ULONG>(size), 0),
          kFailed);
}

TAesGcm::TAesGcm(const TKeyBytes& key) : key_(new TGcmKey(key)) {}

TAesGcm::~TAesGcm() { delete &KeyOf(key_); }

bool TAesGcm::Open(const uint8_t* nonce, std::string_view aad, const uint8_t* sealed, size_t size, const uint8_t* tag,
                   uint8_t* out) const {
    if (size > ULONG_MAX) Fail(kFailed);
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = MessageInfo(nonce, aad, tag);
    ULONG written = 0;
    UCHAR in0 = 0, out0 = 0;
    const NTSTATUS status = BCryptDecrypt(KeyOf(key_).Handle(), Buffer(sealed, in0), static_cast<ULONG>(size), &info,
                                          nullptr, 0, Buffer(out, out0), static_cast<ULONG>(size), &written, 0);
    if (status == kAuthTagMismatch) return false;
    Check(status, kFailed);
    return written == size;
}

}  // namespace crypto
