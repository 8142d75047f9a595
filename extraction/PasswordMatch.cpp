#include "extraction/PasswordMatch.h"

bool TPasswordMatch::Matches(const std::string& password) const {
    return ring_ ? ring_->Unlock(key_, password) : password == expected_;
}
