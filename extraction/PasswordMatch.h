// What a typed password (or a line of a passwords file) must match: the password itself, in a
// package whose passwords are a gate, or, in an encrypted package, a key's check, which only the
// key's password opens. The dialogs and the passwords file ask the same question of either.
#pragma once
#include <cstdint>
#include <string>

#include "package/KeyRing.h"

class TPasswordMatch {
public:
    virtual ~TPasswordMatch() = default;
    virtual bool Matches(const std::string& password) const = 0;
};

// Byte for byte, letter case counting, nothing trimmed.
class TExpectedPassword final : public TPasswordMatch {
public:
    explicit TExpectedPassword(std::string expected) : expected_(std::move(expected)) {}
    bool Matches(const std::string& password) const override { return password == expected_; }
    const std::string& Expected() const { return expected_; }

private:
    std::string expected_;
};

// The password of a key of an encrypted package: matching it unlocks the key for the run. Each
// distinct password is derived once a run, however often it is tried (the ring keeps it).
class TKeyPassword final : public TPasswordMatch {
public:
    TKeyPassword(package::TKeyRing& ring, uint16_t key) : ring_(ring), key_(key) {}
    bool Matches(const std::string& password) const override { return ring_.Unlock(key_, password); }

private:
    package::TKeyRing& ring_;
    uint16_t key_;
};
