/*
 * Gives callers one way to move bytes, whether they lie in a file, an owned string or a borrowed
 * view. The exact-count calls and the copy loop rest on the virtual Read and Write, which may fall
 * short, and turn a shortfall into an exception. Each in-memory stream keeps its own position,
 * which transfers advance and Seek replaces.
 */
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Exceptions.h"

// Measures by seeking to the end, then returns to the saved position so the next transfer carries
// on from there.
int64_t TStream::Size() {
    int64_t here = Seek(0, os::SeekOrigin::Current);
    int64_t end = Seek(0, os::SeekOrigin::End);
    Seek(here, os::SeekOrigin::Begin);
    return end;
}

void TStream::ReadBuffer(void* buffer, size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

void TStream::CopyFrom(TStream& source, int64_t count) {
    // Big enough for few reads and writes (each a call into the system for a file), small
    // enough to stay in the processor's cache and for a run to show progress between pieces.
    constexpr size_t kChunk = 256 * 1024;
    // A count of 614400 goes as pieces of 262144, 262144 and 90112; zero or less skips the loop.
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), kChunk)));
    while (count > 0) {
        size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(buffer.size())));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= static_cast<int64_t>(n);
    }
}

TFileStream::TFileStream(const std::string& path, FileMode mode, os::Share share) {
    switch (mode) {
        case FileMode::OpenRead: file_ = os::File::OpenRead(path, share); break;
        case FileMode::OpenReadWrite: file_ = os::File::OpenReadWrite(path, share); break;
        // The share argument plays no part here: File::Create takes only the path and opens with
        // no sharing.
        case FileMode::Create: file_ = os::File::Create(path); break;
    }
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    if (position_ >= data_.size()) return 0;
    size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
    // Overwrites in place and grows only past the end. A gap left by Seek is filled with zeros: 3
    // bytes written at position 10 of a 4-byte string make it 13 long.
    if (position_ + count > data_.size()) data_.resize(position_ + count);
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, os::SeekOrigin origin) {
    int64_t base = origin == os::SeekOrigin::Begin ? 0
                   : origin == os::SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                        : static_cast<int64_t>(data_.size());
    int64_t target = base + offset;
    if (target < 0) return -1;
    position_ = static_cast<size_t>(target);
    return target;
}

size_t TViewStream::Read(void* buffer, size_t count) {
    if (position_ >= bytes_.size()) return 0;
    const size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

int64_t TViewStream::Seek(int64_t offset, os::SeekOrigin origin) {
    const int64_t base = origin == os::SeekOrigin::Begin     ? 0
                         : origin == os::SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                             : static_cast<int64_t>(bytes_.size());
    // A refused target leaves the position unchanged; one past the end is accepted, and Read then
    // returns 0.
    if (base + offset < 0) return -1;
    position_ = static_cast<size_t>(base + offset);
    return base + offset;
}
