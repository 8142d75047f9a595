// The known-answer tests of the cryptography backend, included by the native tests (OpenSSL)
// and by the Windows tests (the system's CNG, under Wine): both must give the published bytes.
#pragma once
#include <gtest/gtest.h>

#include "crypto/Crypto.h"
#include "tests/unit/CryptoVectors.h"

namespace crypto_vectors {

// The hex must decode to no more than key.bytes holds; the cases use 64 digits, which give 32
// bytes.
inline crypto::TKeyBytes KeyFromHex(const std::string& hex) {
    crypto::TKeyBytes key;
    const std::string bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), key.bytes);
    return key;
}

// Points into s, so s must outlive the use. A temporary lasts to the end of the full expression,
// which covers the Open calls on the empty message.
inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(CryptoKnownAnswers, Pbkdf2HmacSha256) {
    for (const Pbkdf2Case& c : kPbkdf2Cases) {
        const std::string expected = FromHex(c.derivedHex);
        // The expected answer sets how many bytes are asked for: 16, 32, 40 or 64 in the table, so
        // cut blocks as well as whole 32-byte blocks of SHA-256 are met.
        std::string derived(expected.size(), '\0');
        crypto::DerivePbkdf2Sha256(c.password, c.salt, c.iterations, reinterpret_cast<uint8_t*>(derived.data()),
                                   derived.size());
        EXPECT_EQ(derived, expected) << c.password << " / " << c.iterations;
    }
}

TEST(CryptoKnownAnswers, AesGcmSealsAndOpens) {
    for (const GcmCase& c : kGcmCases) {
        SCOPED_TRACE(c.name);
        const crypto::TAesGcm key(KeyFromHex(c.keyHex));
        const std::string nonce = FromHex(c.nonceHex), plain = FromHex(c.plainHex), aad = FromHex(c.aadHex);
        // GCM keeps the length, so the ciphertext buffer is as long as the plaintext; the tag has
        // a buffer of its own.
        std::string sealed(plain.size(), '\0'), tag(crypto::kTagSize, '\0');
        key.Seal(Bytes(nonce), aad, Bytes(plain), plain.size(), reinterpret_cast<uint8_t*>(sealed.data()),
                 reinterpret_cast<uint8_t*>(tag.data()));
        EXPECT_EQ(sealed, FromHex(c.sealedHex));
        EXPECT_EQ(tag, FromHex(c.tagHex));

        std::string opened(plain.size(), '\0');
        // Opens this run's own ciphertext and tag, with the nonce and associated data that sealed
        // them.
        EXPECT_TRUE(key.Open(Bytes(nonce), aad, Bytes(sealed), sealed.size(), Bytes(tag),
                             reinterpret_cast<uint8_t*>(opened.data())));
        EXPECT_EQ(opened, plain);
    }
}

// Whatever part of a message changes, it no longer opens: the tag, the ciphertext, the
// associated data, the nonce, the key.
TEST(CryptoKnownAnswers, AesGcmRefusesEveryChange) {
    // This case has associated data and a ciphertext, so every input has bytes to change.
    const GcmCase& c = kGcmCases[3];
    const std::string nonce = FromHex(c.nonceHex), aad = FromHex(c.aadHex), sealed = FromHex(c.sealedHex),
                      tag = FromHex(c.tagHex);
    std::string otherKeyHex = c.keyHex;
    // The key begins with f, so this turns its first byte from 0xfe into 0x0e.
    otherKeyHex[0] = '0';
    const crypto::TAesGcm key(KeyFromHex(c.keyHex)), otherKey(KeyFromHex(otherKeyHex));
    auto flipped = [](std::string s, size_t at) {
        // Flipping one bit always gives a different string; `at` must lie inside it.
        s[at] = static_cast<char>(s[at] ^ 0x01);
        return s;
    };
    struct Change {
        const char* what;
        // A reference, so both keys must outlive the table.
        const crypto::TAesGcm& key;
        std::string nonce, aad, sealed, tag;
    };
    // Each row differs from the genuine message in one field. Positions 15 and 11 are the last
    // bytes of the tag and of the nonce.
    const Change changes[] = {
        {"tag", key, nonce, aad, sealed, flipped(tag, 15)},
        {"ciphertext", key, nonce, aad, flipped(sealed, 7), tag},
        {"associated data", key, nonce, flipped(aad, 0), sealed, tag},
        {"no associated data", key, nonce, "", sealed, tag},
        {"nonce", key, flipped(nonce, 11), aad, sealed, tag},
        {"key", otherKey, nonce, aad, sealed, tag},
    };
    for (const Change& change : changes) {
        std::string out(change.sealed.size(), '\0');
        EXPECT_FALSE(change.key.Open(Bytes(change.nonce), change.aad, Bytes(change.sealed), change.sealed.size(),
                                     Bytes(change.tag), reinterpret_cast<uint8_t*>(out.data())))
            << change.what;
    }
    // An empty message authenticates or not by its tag alone.
    const GcmCase& empty = kGcmCases[0];
    const crypto::TAesGcm zero(KeyFromHex(empty.keyHex));
    const std::string zeroNonce = FromHex(empty.nonceHex);
    // With a length of 0 there is no ciphertext to read and no output to write, hence the null
    // pointers.
    EXPECT_TRUE(zero.Open(Bytes(zeroNonce), "", nullptr, 0, Bytes(FromHex(empty.tagHex)), nullptr));
    EXPECT_FALSE(zero.Open(Bytes(zeroNonce), "", nullptr, 0, Bytes(flipped(FromHex(empty.tagHex), 0)), nullptr));
}

}  // namespace crypto_vectors
