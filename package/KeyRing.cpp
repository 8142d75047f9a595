#include "package/KeyRing.h"

namespace package {

// A password and the key it gives, made once: every key it is tried on is checked with the
// same key object, and one that unlocks is that object.
struct TKeyRing::TDerived {
    TDerived(const std::string& typed, const crypto::TKeyBytes& bytes, std::unique_ptr<TDerived> rest)
        : password(typed), key(bytes), next(std::move(rest)) {}
    ~TDerived() { crypto::Wipe(password.data(), password.size()); }

    std::string password;
    const crypto::TAesGcm key;
    std::unique_ptr<TDerived> next;  // last: a key that fails to be made leaves the list whole
};

TKeyRing::TKeyRing(std::string_view cipherSection)
    : data_(cipherSection), cipher_(data_), unlocked_(new const crypto::TAesGcm*[cipher_.KeyCount()]()) {}

TKeyRing::~TKeyRing() {
    // One at a time: a passwords file of many lines would otherwise go in as deep a recursion.
    while (derived_) derived_ = std::move(derived_->next);
}

size_t TKeyRing::Derivations() const {
    size_t count = 0;
    for (const TDerived* derived = derived_.get(); derived; derived = derived->next.get()) ++count;
    return count;
}

const crypto::TAesGcm& TKeyRing::Derived(const std::string& password) {
    for (const TDerived* derived = derived_.get(); derived; derived = derived->next.get())
        if (derived->password == password) return derived->key;
    derived_ = std::make_unique<TDerived>(password, DeriveKey(password, cipher_.Salt(), cipher_.Iterations()),
                                          std::move(derived_));
    return derived_->key;
}

bool TKeyRing::Unlock(uint16_t key, const std::string& password) {
    if (key >= cipher_.KeyCount()) return false;
    const crypto::TAesGcm& derived = Derived(password);
    if (!PassesCheck(derived, cipher_.Check(key))) return false;
    unlocked_[key] = &derived;
    return true;
}

const crypto::TAesGcm* TKeyRing::Key(uint16_t key) const {
    return key < cipher_.KeyCount() ? unlocked_[key] : nullptr;
}

}  // namespace package
