#include "crypto/ChunkReader.h"

#include <algorithm>
#include <cstring>

#include "crypto/SealedStage.h"

namespace chunks {
namespace {

// One place that throws, for the program's size: every failure of a member's chunks is the same damage.
[[noreturn]] void Damaged() {
    throw EDamagedMember("Encrypted data do not authenticate -- the file is damaged or was changed");
}

TChunkLayout LayoutOf(int64_t storedSize, uint32_t chunkSize) {
    const std::optional<TChunkLayout> layout = TChunkLayout::Of(storedSize, chunkSize);
    if (!layout) Damaged();
    return *layout;
}

}  // namespace

TDecryptingStream::TDecryptingStream(TStream& source, int64_t storedSize, uint32_t chunkSize,
                                     const crypto::TOpener& opener, const TChunkBinding& binding)
    : source_(source),
      layout_(LayoutOf(storedSize, chunkSize)),
      opener_(opener),
      aad_(ChunkAad(binding, 0, false)),
      buffer_(new uint8_t[2 * size_t{chunkSize} + kOverhead]),
      plain_(buffer_.get() + chunkSize + kOverhead) {}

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
    if (!opener_.Open(sealed, aad_, sealed + crypto::kNonceSize, size, sealed + crypto::kNonceSize + size, plain_)) {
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

std::unique_ptr<TStream> OpenSealedMember(TStream& stored, const TArchiveMember& member, const crypto::TOpener* key,
                                          const std::string& section, uint32_t chunkSize) {
    if (!key || !member.Sealed) Damaged();
    return std::make_unique<TDecryptingStream>(stored, member.StoredSize, chunkSize, *key,
                                               TChunkBinding{section, member.Method, member.ExpandedSize});
}

void TDecryptingStream::Finish() {
    while (next_ < layout_.Count()) OpenNextChunk();
    plainAt_ = plainSize_;
}

}  // namespace chunks
