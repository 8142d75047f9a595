#include "crypto/ChunkReader.h"

#include <algorithm>
#include <cstring>


namespace chunks {

namespace {

TChunkLayout LayoutOf(int64_t storedSize, uint32_t chunkSize) {
    const std::optional<TChunkLayout> layout = TChunkLayout::Of(storedSize, chunkSize);
    if (!layout) Damaged();
    return *layout;
}

}  // namespace

TDecryptingStream::TDecryptingStream(TStream& source, int64_t storedSize, uint32_t chunkSize,
                                     const TChunkBinding& binding, const void* key, TOpen open)
    : source_(source),
      layout_(LayoutOf(storedSize, chunkSize)),
      key_(key),
      open_(open),
      buffer_(new uint8_t[2 * size_t{chunkSize} + kOverhead + ChunkAadSize(binding)]),
      plain_(buffer_.get() + chunkSize + kOverhead),
      aad_(plain_ + chunkSize),
      aadSize_(ChunkAadSize(binding)) {
    PutChunkAad(aad_, binding, 0, false);
}

TDecryptingStream::~TDecryptingStream() { crypto::Wipe(plain_, layout_.ChunkSize()); }

// The chunk goes into a buffer of its own and is opened into another: some systems write the
// plain bytes out before they find that the tag does not match, and nothing of a chunk that
// failed may ever be handed on.
void TDecryptingStream::OpenNextChunk() {
    const size_t stored = layout_.StoredLength(next_);
    const size_t size = stored - kOverhead;
    uint8_t* const sealed = buffer_.get();
    if (source_.Read(sealed, stored) != stored) Damaged();
    SetChunkPlace(aad_, next_, next_ + 1 == layout_.Count());
    if (!open_(key_, sealed, {reinterpret_cast<const char*>(aad_), aadSize_}, sealed + crypto::kNonceSize, size,
               sealed + crypto::kNonceSize + size, plain_)) {
        crypto::Wipe(plain_, size);
        Damaged();
    }
    ++next_;
    plainSize_ = size;
    plainAt_ = 0;
}

size_t TDecryptingStream::Read(void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t delivered = 0;
    while (delivered < count) {
        if (plainAt_ == plainSize_) {
            if (next_ == layout_.Count()) break;
            OpenNextChunk();
            continue;
        }
        const size_t taken = std::min(count - delivered, plainSize_ - plainAt_);
        std::memcpy(out + delivered, plain_ + plainAt_, taken);
        plainAt_ += taken;
        delivered += taken;
    }
    position_ += static_cast<int64_t>(delivered);
    return delivered;
}

int64_t TDecryptingStream::Seek(int64_t offset, os::SeekOrigin origin) {
    if (offset == 0 && origin == os::SeekOrigin::Current) return position_;
    return -1;
}

void TDecryptingStream::Finish() {
    while (next_ < layout_.Count()) OpenNextChunk();
    plainAt_ = plainSize_;
}

}  // namespace chunks
