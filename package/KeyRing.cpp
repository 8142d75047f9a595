#include "package/KeyRing.h"

#include <utility>

#include "crypto/SealedStage.h"

namespace package {

// A password and the key it gives, made once: every key it is tried on is checked with the
// same key object, and one that unlocks is that object.
struct TKeyRing::TDerived {
    // The key first: a derivation that fails leaves no copy of the password behind.
    TDerived(const std::string& typed, std::string_view salt, uint32_t iterations, TDerived* rest)
        : key(typed, salt, iterations), password(typed), next(rest) {}
    ~TDerived() { crypto::Wipe(password.data(), password.size()); }

    const crypto::TAesGcm key;
    std::string password;
    TDerived* const next;
};

TKeyRing::TKeyRing(std::string cipherSection)
    : data_(std::move(cipherSection)), cipher_(data_), unlocked_(new const crypto::TAesGcm*[cipher_.KeyCount()]()) {}

TKeyRing::~TKeyRing() {
    while (TDerived* derived = derived_) {
        derived_ = derived->next;
        delete derived;
    }
}

size_t TKeyRing::Derivations() const {
    size_t count = 0;
    for (const TDerived* derived = derived_; derived; derived = derived->next) ++count;
    return count;
}

const crypto::TAesGcm& TKeyRing::Derived(const std::string& password) {
    for (const TDerived* derived = derived_; derived; derived = derived->next)
        if (derived->password == password) return derived->key;
    derived_ = new TDerived(password, cipher_.Salt(), cipher_.Iterations(), derived_);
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

std::optional<uint16_t> TKeyRing::KeyToAsk(std::string_view section) const {
    const std::optional<TFileKey> file = cipher_.Find(section);
    if (!file || (!file->ownPassword && unlocked_[file->key])) return std::nullopt;
    return file->key;
}

std::unique_ptr<TStream> TKeyRing::OpenMember(TStream& stored, const TArchiveMember& member,
                                              std::string_view section) const {
    const std::optional<TFileKey> file = cipher_.Find(section);
    if (!file) return nullptr;
    return chunks::OpenSealedMember(stored, member, unlocked_[file->key], section, cipher_.ChunkSize());
}

}  // namespace package
