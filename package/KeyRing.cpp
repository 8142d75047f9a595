#include "package/KeyRing.h"

namespace package {

struct TKeyRing::TDerived {
    std::string password;
    crypto::TKeyBytes key;
    std::unique_ptr<TDerived> next;
    ~TDerived() { crypto::Wipe(password.data(), password.size()); }
};

TKeyRing::TKeyRing(std::string_view cipherSection)
    : data_(cipherSection), cipher_(data_), unlocked_(cipher_.KeyCount()) {}

TKeyRing::~TKeyRing() {
    // One at a time: a passwords file of many lines would otherwise go in as deep a recursion.
    while (derived_) derived_ = std::move(derived_->next);
}

size_t TKeyRing::Derivations() const {
    size_t count = 0;
    for (const TDerived* derived = derived_.get(); derived; derived = derived->next.get()) ++count;
    return count;
}

const crypto::TKeyBytes& TKeyRing::Derived(const std::string& password) {
    for (const TDerived* derived = derived_.get(); derived; derived = derived->next.get())
        if (derived->password == password) return derived->key;
    auto derived = std::make_unique<TDerived>();
    derived->password = password;
    derived->key = DeriveKey(password, cipher_.Salt(), cipher_.Iterations());
    derived->next = std::move(derived_);
    derived_ = std::move(derived);
    return derived_->key;
}

bool TKeyRing::Unlock(uint16_t key, const std::string& password) {
    if (key >= cipher_.KeyCount()) return false;
    auto candidate = std::make_unique<crypto::TAesGcm>(Derived(password));
    if (!PassesCheck(*candidate, cipher_.Check(key))) return false;
    unlocked_[key] = std::move(candidate);
    return true;
}

const crypto::TAesGcm* TKeyRing::Key(uint16_t key) const {
    return key < unlocked_.size() ? unlocked_[key].get() : nullptr;
}

}  // namespace package
