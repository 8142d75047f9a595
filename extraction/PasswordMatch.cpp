/*
 * Asks the key ring when there is one, otherwise compares the strings exactly.
 */
#include "extraction/PasswordMatch.h"

bool TPasswordMatch::Matches(const std::string& password) const {
#ifndef TS_MEASURE_WITHOUT_ENCRYPTION
    if (ring_) return ring_->Unlock(key_, password);
#endif
    return password == expected_;
}
