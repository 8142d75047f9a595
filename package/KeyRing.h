// The keys of an encrypted package as a run unlocks them. Each distinct password (typed, or a
// line of a passwords file) is derived once a run, however often it is tried; a key is unlocked
// by a password whose derived key passes the key's check, and stays unlocked for the run.
// Passwords and keys stay in memory only, and are wiped when the ring goes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "package/CipherSection.h"
#include "platform/Stream.h"

struct TArchiveMember;

namespace package {

class TKeyRing {
public:
    // Of the data of CIPHER.PAK (ECipherSectionError as TCipherView), kept by the ring and read
    // in place: taken by value, so that the loader's copy is the ring's.
    explicit TKeyRing(std::string cipherSection);
    explicit TKeyRing(std::string_view cipherSection) : TKeyRing(std::string(cipherSection)) {}
    ~TKeyRing();
    TKeyRing(const TKeyRing&) = delete;
    TKeyRing& operator=(const TKeyRing&) = delete;

    const TCipherView& Cipher() const { return cipher_; }
    // Whether `password` is the password of key `key` (an index of the section's keys); the
    // key stays unlocked when it is.
    bool Unlock(uint16_t key, const std::string& password);
    // The key once unlocked, null before.
    const crypto::TAesGcm* Key(uint16_t key) const;
    // The key whose password the file named `section` asks for before it is written: always
    // its own password's, the package password's until it is unlocked; nothing for a file that
    // is not encrypted or whose key is unlocked already.
    std::optional<uint16_t> KeyToAsk(std::string_view section) const;
    // How many passwords have been derived: each distinct one once.
    size_t Derivations() const;
    // The plain bytes of `member` of the file named `section` (as chunks::OpenSealedMember, with
    // the file's key); null when the package does not list the file as encrypted.
    std::unique_ptr<TStream> OpenMember(TStream& stored, const TArchiveMember& member, std::string_view section) const;

private:
    struct TDerived;
    const crypto::TAesGcm& Derived(const std::string& password);

    const std::string data_;
    const TCipherView cipher_;  // of data_
    TDerived* derived_ = nullptr;  // owned; the latest first: a list costs the program less than a vector
    // For each key, the derived key that unlocked it, or null.
    const std::unique_ptr<const crypto::TAesGcm*[]> unlocked_;
};

}  // namespace package
