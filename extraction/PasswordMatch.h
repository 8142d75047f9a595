// What a typed password (or a line of a passwords file) must match: the password itself, in a
// package whose passwords are a gate, or, in an encrypted package, a key's check, which only the
// key's password opens. The dialogs and the passwords file ask the same question of either.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "package/KeyRing.h"

// One class rather than an interface of two: there are only ever these two questions, and
// each interface and class of them cost the runtime its vtable, type information and destructors.
class TPasswordMatch {
public:
    bool Matches(const std::string& password) const;
    // Whether it is a key's password, which no one knows; if not, Expected() is the password.
    bool IsKey() const { return ring_ != nullptr; }
    std::string_view Expected() const { return expected_; }

protected:
    TPasswordMatch(std::string_view expected, package::TKeyRing* ring, uint16_t key)
        : expected_(expected), ring_(ring), key_(key) {}

private:
    std::string_view expected_;  // the caller's: a question lasts as long as one call asking it
    package::TKeyRing* ring_;
    uint16_t key_;
};

// Byte for byte, letter case counting, nothing trimmed.
class TExpectedPassword final : public TPasswordMatch {
public:
    explicit TExpectedPassword(std::string_view expected) : TPasswordMatch(expected, nullptr, 0) {}
};

// The password of a key of an encrypted package: matching it unlocks the key for the run. Each
// distinct password is derived once a run, however often it is tried (the ring keeps it).
class TKeyPassword final : public TPasswordMatch {
public:
    TKeyPassword(package::TKeyRing& ring, uint16_t key) : TPasswordMatch({}, &ring, key) {}
};
