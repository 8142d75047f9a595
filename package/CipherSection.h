// CIPHER.PAK, the section of an encrypted package (ControlSections.h): what a reader needs to
// turn a password into a key and to know which files each key opens, and nothing that gives a
// password back. Its data are bytes (no archive), integers little-endian:
//
//   "TSCIPHER"                     8   what the section is
//   version                        1   1
//   key derivation                 1   1: PBKDF2-HMAC-SHA256
//   cipher                         1   1: AES-256-GCM in chunks (crypto/ChunkFormat.h)
//   flags                          1   0
//   iterations                     4   of the key derivation
//   chunk size                     4   plain bytes of every chunk but a member's last
//   salt length, salt              1+n one random salt for the package's every password
//   key count                      2   one key a distinct password
//   package key                    2   the key the package password gives, 0xFFFF: none
//   key checks                     28  each: a nonce and the tag of an empty message sealed
//                                      under the key, whose associated data is "TSXCHECK"
//   file count                     4
//   files                          each: name length (2), the section's name (as the package
//                                  names it, not as stored), key (2), flags (1; bit 0: the file
//                                  has a password of its own, asked for before it is written)
//
// Nothing may follow. A key k is the key of PBKDF2-HMAC-SHA256(password, salt, iterations, 32
// bytes); a password is the key's when the check opens under it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/Crypto.h"
#include "platform/Exceptions.h"

namespace package {

// CIPHER.PAK that does not read as the format says: the package is damaged.
TS_DECLARE_EXCEPTION(ECipherSectionError, Exception);

// The least the builder uses; a description may ask for more, up to the most a reader takes
// (a password must not cost a user minutes).
inline constexpr uint32_t kLeastIterations = 600000;
inline constexpr uint32_t kMostIterations = 10000000;
inline constexpr size_t kSaltSize = 16;
inline constexpr uint16_t kNoKey = 0xFFFF;

struct TKeyCheck {
    uint8_t nonce[crypto::kNonceSize] = {};
    uint8_t tag[crypto::kTagSize] = {};
};

struct TEncryptedFile {
    std::string section;
    uint16_t key = 0;
    bool ownPassword = false;
};

struct TCipherSection {
    uint32_t iterations = kLeastIterations;
    uint32_t chunkSize = 0;
    std::string salt;
    std::vector<TKeyCheck> keys;
    uint16_t packageKey = kNoKey;
    std::vector<TEncryptedFile> files;

    // The file's entry, found by its section name exactly; null when it is not encrypted.
    const TEncryptedFile* Find(std::string_view section) const;
};

std::string EncodeCipherSection(const TCipherSection& section);
// Raises ECipherSectionError for data that do not read as the format says, or that name a key
// there is none of, a chunk size or iteration count no reader takes. A file listed twice takes
// the key of its first entry (verify reports it).
TCipherSection DecodeCipherSection(std::string_view data);

// The key `password` gives in a package with this salt and iteration count.
crypto::TKeyBytes DeriveKey(std::string_view password, const TCipherSection& section);
// Whether `key` is the key whose check this is.
bool PassesCheck(const crypto::TAesGcm& key, const TKeyCheck& check);
// A new check of `key` (builder only: it seals, with a random nonce).
TKeyCheck MakeKeyCheck(const crypto::TAesGcm& key);

}  // namespace package
