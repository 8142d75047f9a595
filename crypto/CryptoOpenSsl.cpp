// The cryptography of the native build: OpenSSL's libcrypto.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "crypto/Crypto.h"

namespace crypto {
namespace {

// Lets unique_ptr free the context on every way out, the throwing ones included.
struct TContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using TContext = std::unique_ptr<EVP_CIPHER_CTX, TContextFree>;

TContext NewContext() {
    TContext context(EVP_CIPHER_CTX_new());
    if (!context) throw ECryptoError("The system's cryptography could not make a cipher context");
    return context;
}

// OpenSSL takes these lengths as int; a larger size would change its value in the cast.
int Length(size_t size) {
    if (size > INT_MAX) throw ECryptoError("A message too long for the cipher");
    return static_cast<int>(size);
}

// In this backend key_ points to a TKeyBytes, and the destructor's cast relies on that too.
const uint8_t* KeyOf(void* key) { return static_cast<const TKeyBytes*>(key)->bytes; }

}  // namespace

void DerivePbkdf2Sha256(std::string_view password, std::string_view salt, uint64_t iterations, uint8_t* out,
                        size_t size) {
    // Checked before the narrowing to int below, which a count above INT_MAX would not survive.
    if (iterations == 0 || iterations > INT_MAX) throw ECryptoError("An iteration count the key derivation cannot take");
    if (PKCS5_PBKDF2_HMAC(password.data(), Length(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          Length(salt.size()), static_cast<int>(iterations), EVP_sha256(), Length(size), out) != 1)
        throw ECryptoError("The system's cryptography could not derive a key");
}

TAesGcm::TAesGcm(const TKeyBytes& key) : key_(new TKeyBytes(key)) {}

// Once the delegated constructor returns, the object counts as constructed, so a throw from the
// derivation still runs the destructor. The key is therefore stored in key_ before it is filled.
TAesGcm::TAesGcm(std::string_view password, std::string_view salt, uint32_t iterations) : TAesGcm() {
    auto* key = new TKeyBytes;
    key_ = key;
    DerivePbkdf2Sha256(password, salt, iterations, key->bytes, sizeof key->bytes);
}

// The cast matters: deleting through the real type runs ~TKeyBytes, which wipes the key.
TAesGcm::~TAesGcm() { delete static_cast<TKeyBytes*>(key_); }

bool TAesGcm::Open(const uint8_t* nonce, std::string_view aad, const uint8_t* sealed, size_t size, const uint8_t* tag,
                   uint8_t* out) const {
    TContext context = NewContext();
    int length = 0;
    // The order counts: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce set. Associated data go in with a null output, before any ciphertext. An empty
    // chunk skips the data update, and its tag then covers the associated data alone. A failure in
    // these steps throws, so it is not taken for a wrong tag.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, KeyOf(key_), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          Length(aad.size())) != 1 ||
        (size > 0 && EVP_DecryptUpdate(context.get(), out, &length, sealed, Length(size)) != 1) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<uint8_t*>(tag)) != 1)
        throw ECryptoError("The system's cryptography could not decrypt");
    // The tag is compared here, after the plain bytes have already reached `out`; on false the
    // caller has to discard them. GCM adds no padding, so nothing is written at out + size.
    return EVP_DecryptFinal_ex(context.get(), out + size, &length) == 1;
}

void TAesGcm::Seal(const uint8_t* nonce, std::string_view aad, const uint8_t* plain, size_t size, uint8_t* out,
                   uint8_t* tag) const {
    TContext context = NewContext();
    int length = 0;
    // The same order as in Open, except that the tag exists only after the final call and is
    // fetched last.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, KeyOf(key_), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          Length(aad.size())) != 1 ||
        (size > 0 && EVP_EncryptUpdate(context.get(), out, &length, plain, Length(size)) != 1) ||
        EVP_EncryptFinal_ex(context.get(), out + size, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        throw ECryptoError("The system's cryptography could not encrypt");
}

// A failure throws instead of leaving `out` as it was, so SealChunks never goes on with a nonce
// that was not drawn.
void RandomBytes(void* out, size_t size) {
    if (RAND_bytes(static_cast<unsigned char*>(out), Length(size)) != 1)
        throw ECryptoError("The system's random source gave no bytes");
}

}  // namespace crypto
