// Reads an encrypted member: the stored chunks come from the archive stream, each is opened
// (authenticated and decrypted) whole, and only chunks that authenticated are handed on. So a
// decrypting stage stands in front of the codecs like any other source of stored bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "archive/Codec.h"
#include "crypto/Crypto.h"
#include "crypto/ChunkFormat.h"
#include "platform/Stream.h"

namespace chunks {

// The layout of `storedSize` bytes of chunks; EDamagedMember when no run of chunks is that
// long: the member was cut short or grown.
TChunkLayout LayoutOrDamaged(int64_t storedSize, uint32_t chunkSize);

// The plain bytes of an encrypted member, read from `source` standing at the start of the
// member's stored data, `storedSize` bytes of chunks, each opened by `key` (which must outlive
// the stream; a crypto::TAesGcm, or anything with its Open). Reading only goes forward. A
// template on the key rather than a key behind a pointer and a function: the runtime has one
// kind of key and calls its Open directly, while the fuzzer keeps its stand-in.
template <class TKey>
class TDecryptingStreamOf final : public TStream {
public:
    // EDamagedMember when no run of chunks is `storedSize` bytes long.
    TDecryptingStreamOf(TStream& source, int64_t storedSize, uint32_t chunkSize, const TKey& key,
                        const TChunkBinding& binding)
        : source_(source),
          layout_(LayoutOrDamaged(storedSize, chunkSize)),
          key_(key),
          buffer_(new uint8_t[2 * size_t{chunkSize} + kOverhead + ChunkAadSize(binding)]),
          plain_(buffer_.get() + chunkSize + kOverhead),
          aad_(plain_ + chunkSize),
          aadSize_(ChunkAadSize(binding)) {
        PutChunkAad(aad_, binding, 0, false);
    }
    ~TDecryptingStreamOf() override { crypto::Wipe(plain_, layout_.ChunkSize()); }
    TDecryptingStreamOf(const TDecryptingStreamOf&) = delete;
    TDecryptingStreamOf& operator=(const TDecryptingStreamOf&) = delete;

    // The member's plain bytes; EDamagedMember when a chunk does not authenticate (damaged or
    // changed in the package, or not sealed under this key) or the source ends before the last.
    size_t Read(void* buffer, size_t count) override {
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
    size_t Write(const void*, size_t) override { return 0; }
    // Only tells where reading stands (a seek by 0 from the current position).
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override {
        if (offset == 0 && origin == os::SeekOrigin::Current) return position_;
        return -1;
    }
    int64_t Size() override { return layout_.PlainSize(); }

    // Opens every chunk not read yet, so that the whole member has authenticated, even where
    // its expansion did not need all of it; EDamagedMember as Read.
    void Finish() {
        while (next_ < layout_.Count()) OpenNextChunk();
        plainAt_ = plainSize_;
    }

private:
    // The chunk goes into a buffer of its own and is opened into another: some systems write
    // the plain bytes out before they find that the tag does not match, and nothing of a chunk
    // that failed may ever be handed on.
    void OpenNextChunk() {
        const size_t stored = layout_.StoredLength(next_);
        const size_t size = stored - kOverhead;
        uint8_t* const sealed = buffer_.get();
        if (source_.Read(sealed, stored) != stored) Damaged();
        SetChunkPlace(aad_, next_, next_ + 1 == layout_.Count());
        if (!key_.Open(sealed, {reinterpret_cast<const char*>(aad_), aadSize_}, sealed + crypto::kNonceSize, size,
                       sealed + crypto::kNonceSize + size, plain_)) {
            crypto::Wipe(plain_, size);
            Damaged();
        }
        ++next_;
        plainSize_ = size;
        plainAt_ = 0;
    }

    TStream& source_;
    const TChunkLayout layout_;
    const TKey& key_;
    // One allocation: a stored chunk, room for what authenticated of it, then the associated
    // data of the next chunk.
    const std::unique_ptr<uint8_t[]> buffer_;
    uint8_t* const plain_;
    uint8_t* const aad_;
    const size_t aadSize_;
    uint32_t next_ = 0;  // the next chunk to open
    size_t plainSize_ = 0, plainAt_ = 0;
    int64_t position_ = 0;
};

// The runtime's stream, on its one kind of key.
using TDecryptingStream = TDecryptingStreamOf<crypto::TAesGcm>;

}  // namespace chunks
