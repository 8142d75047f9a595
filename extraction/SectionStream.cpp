/*
 * Serves reads from a view of the section, through the copier when there is one. Small reads are
 * then cut from a buffer filled ahead, and large ones go straight to the caller.
 */
#include "extraction/SectionStream.h"

#include <algorithm>
#include <cstring>

size_t TSectionStream::Read(void* buffer, size_t count) {
    if (position_ >= bytes_.size()) return 0;
    const size_t taken = std::min(count, bytes_.size() - position_);
    if (!copy_ || taken >= kSectionReadAhead) {
        Copy(bytes_.substr(position_, taken), buffer);
    } else {
        // Refills unless the whole read lies in the buffer. With 65536 bytes held from 1000, the
        // buffer ends at 66536, so 100 bytes at 66500 do not fit and it is filled again from
        // 66500.
        if (position_ < aheadFrom_ || position_ + taken > aheadFrom_ + ahead_.size()) {
            ahead_.clear();  // a read that fails leaves nothing to be taken for the section's bytes
            std::string next(std::min(kSectionReadAhead, bytes_.size() - position_), '\0');
            copy_(bytes_.substr(position_, next.size()), next.data());
            ahead_ = std::move(next);
            aheadFrom_ = position_;
        }
        std::memcpy(buffer, ahead_.data() + (position_ - aheadFrom_), taken);
    }
    position_ += taken;
    if (onRead_) onRead_(static_cast<int64_t>(position_), Size());
    return taken;
}

int64_t TSectionStream::Seek(int64_t offset, os::SeekOrigin origin) {
    const int64_t base = origin == os::SeekOrigin::Begin     ? 0
                         : origin == os::SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                             : Size();
    const int64_t target = base + offset;
    if (target < 0) return -1;
    // A position past the end is accepted; the next read there returns 0 and reports no progress.
    position_ = static_cast<size_t>(target);
    return target;
}

void TSectionStream::Copy(std::string_view part, void* buffer) {
    if (copy_) {
        copy_(part, buffer);
    } else if (!part.empty()) {
        std::memcpy(buffer, part.data(), part.size());
    }
}
