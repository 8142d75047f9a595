#include "extraction/SectionStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Exceptions.h"

size_t TSectionStream::Read(void* buffer, size_t count) {
    if (position_ >= bytes_.size()) return 0;
    const size_t taken = std::min(count, bytes_.size() - position_);
    Copy(bytes_.substr(position_, taken), buffer);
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

void TSectionStream::Copy(std::string_view part, void* buffer) {
    if (copy_) {
        copy_(part, buffer);
    } else if (!part.empty()) {
        std::memcpy(buffer, part.data(), part.size());
    }
}

// A stored member goes to its file in pieces read into one buffer: big enough for few reads
// and writes, small enough to stay in the processor's cache and for the run to show progress
// and answer its window between them.
void TSectionStream::CopyTo(TStream& dest, int64_t count) {
    constexpr size_t kPiece = 256 * 1024;
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), kPiece)));
    while (count > 0) {
        if (position_ >= bytes_.size()) throw EReadError("Stream read error");
        const size_t piece = static_cast<size_t>(
            std::min<int64_t>({count, static_cast<int64_t>(buffer.size()), static_cast<int64_t>(bytes_.size() - position_)}));
        Copy(bytes_.substr(position_, piece), buffer.data());
        dest.WriteBuffer(buffer.data(), piece);
        position_ += piece;
        count -= static_cast<int64_t>(piece);
        if (onRead_) onRead_(static_cast<int64_t>(position_), Size());
    }
}
