#include "extraction/SectionStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Exceptions.h"

size_t TSectionStream::Read(void* buffer, size_t count) {
    if (position_ >= bytes_.size()) return 0;
    const size_t taken = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, taken);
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
    position_ = static_cast<size_t>(target);
    return target;
}

// A stored member goes from the package's mapped image straight to its file, with no copy in
// between; the pieces are big enough for few writes and small enough for the run to show
// progress and answer its window between them.
void TSectionStream::CopyTo(TStream& dest, int64_t count) {
    constexpr size_t kPiece = 256 * 1024;
    while (count > 0) {
        if (position_ >= bytes_.size()) throw EReadError("Stream read error");
        const size_t piece = static_cast<size_t>(
            std::min<int64_t>({count, static_cast<int64_t>(kPiece), static_cast<int64_t>(bytes_.size() - position_)}));
        dest.WriteBuffer(bytes_.data() + position_, piece);
        position_ += piece;
        count -= static_cast<int64_t>(piece);
        if (onRead_) onRead_(static_cast<int64_t>(position_), Size());
    }
}
