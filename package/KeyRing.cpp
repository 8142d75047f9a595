#include "package/KeyRing.h"

namespace package {

struct TKeyRing::TDerived {
    std::string password;
    crypto::TKeyBytes key;
    ~TDerived() { crypto::Wipe(password.data(), password.size()); }
};

TKeyRing::TKeyRing(TCipherSection section) : section_(std::move(section)), unlocked_(section_.keys.size()) {}

TKeyRing::~TKeyRing() = default;

const crypto::TKeyBytes& TKeyRing::Derived(const std::string& password) {
    for (const auto& derived : derived_)
        if (derived->password == password) return derived->key;
    auto derived = std::make_unique<TDerived>();
    derived->password = password;
    derived->key = DeriveKey(password, section_);
    derived_.push_back(std::move(derived));
    return derived_.back()->key;
}

bool TKeyRing::Unlock(uint16_t key, const std::string& password) {
    if (key >= section_.keys.size()) return false;
    auto candidate = std::make_unique<crypto::TAesGcm>(Derived(password));
    if (!PassesCheck(*candidate, section_.keys[key])) return false;
    unlocked_[key] = std::move(candidate);
    return true;
}

const crypto::TAesGcm* TKeyRing::Key(uint16_t key) const {
    return key < unlocked_.size() ? unlocked_[key].get() : nullptr;
}

}  // namespace package
