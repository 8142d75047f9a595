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

#include "archive/Codec.h"
#include "crypto/Crypto.h"
#include "platform/Exceptions.h"

namespace package {

// CIPHER.PAK that does not read as the format says: the package is damaged, as it is when a
// member does not decode. No class of its own (which cost the runtime a quarter of a kilobyte):
// every reader takes it by its text, and nothing that reads the section expands a member.
using ECipherSectionError = EDamagedMember;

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

// What a reader takes of one encrypted file's entry.
struct TFileKey {
    uint16_t key = 0;
    bool ownPassword = false;
};

// CIPHER.PAK read in place: the runtime's reader, which looks each file up in the section's own
// bytes instead of keeping a copy of every entry (which cost the runtime 0.3 KB of containers).
// DecodeCipherSection reads through it, so both refuse the same data.
class TCipherView {
public:
    // Raises ECipherSectionError for data that do not read as the format says, or that name a
    // key there is none of, a chunk size or iteration count no reader takes. `data` must
    // outlive the view.
    explicit TCipherView(std::string_view data);

    std::string_view Data() const { return data_; }
    uint32_t Iterations() const { return iterations_; }
    uint32_t ChunkSize() const { return chunkSize_; }
    std::string_view Salt() const { return salt_; }
    uint16_t KeyCount() const { return keyCount_; }
    uint16_t PackageKey() const { return packageKey_; }
    // The check of key `key` (below KeyCount()).
    TKeyCheck Check(uint16_t key) const;
    // The entry of the file named `section` exactly (the first of a name listed twice: verify
    // reports it); nothing when the file is not encrypted.
    std::optional<TFileKey> Find(std::string_view section) const;
    // Every entry in order (for the builder).
    std::vector<TEncryptedFile> Files() const;

private:
    std::string_view data_;
    uint32_t iterations_ = 0;
    uint32_t chunkSize_ = 0;
    std::string_view salt_;
    uint16_t keyCount_ = 0;
    uint16_t packageKey_ = kNoKey;
    size_t checksAt_ = 0, filesAt_ = 0;
    uint32_t fileCount_ = 0;
};

std::string EncodeCipherSection(const TCipherSection& section);
// Raises ECipherSectionError as TCipherView does.
TCipherSection DecodeCipherSection(std::string_view data);

// The key `password` gives in a package with this salt and iteration count.
crypto::TKeyBytes DeriveKey(std::string_view password, std::string_view salt, uint32_t iterations);
inline crypto::TKeyBytes DeriveKey(std::string_view password, const TCipherSection& section) {
    return DeriveKey(password, section.salt, section.iterations);
}
// Whether `key` is the key whose check this is.
bool PassesCheck(const crypto::TAesGcm& key, const TKeyCheck& check);
// A new check of `key` (builder only: it seals, with a random nonce).
TKeyCheck MakeKeyCheck(const crypto::TAesGcm& key);

}  // namespace package
