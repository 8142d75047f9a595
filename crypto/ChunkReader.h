// Reads an encrypted member: the stored chunks come from the archive stream, each is opened
// (authenticated and decrypted) whole, and only chunks that authenticated are handed on. So a
// decrypting stage stands in front of the codecs like any other source of stored bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "archive/Codec.h"
#include "crypto/Crypto.h"
#include "crypto/ChunkFormat.h"
#include "platform/Stream.h"

namespace chunks {

// The plain bytes of an encrypted member, read from `source` standing at the start of the
// member's stored data, `storedSize` bytes of chunks, each opened by `key` (which must outlive
// the stream; anything with TAesGcm's Open). Reading only goes forward.
class TDecryptingStream final : public TStream {
public:
    // EDamagedMember when no run of chunks is `storedSize` bytes long: the member was cut short
    // or grown.
    template <class TKey>
    TDecryptingStream(TStream& source, int64_t storedSize, uint32_t chunkSize, const TKey& key,
                      const TChunkBinding& binding)
        : TDecryptingStream(source, storedSize, chunkSize, binding, &key, &OpenWith<TKey>) {}
    ~TDecryptingStream() override;
    TDecryptingStream(const TDecryptingStream&) = delete;
    TDecryptingStream& operator=(const TDecryptingStream&) = delete;

    // The member's plain bytes; EDamagedMember when a chunk does not authenticate (damaged or
    // changed in the package, or not sealed under this key) or the source ends before the last.
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void*, size_t) override { return 0; }
    // Only tells where reading stands (a seek by 0 from the current position).
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override;
    int64_t Size() override { return layout_.PlainSize(); }

    // Opens every chunk not read yet, so that the whole member has authenticated, even where
    // its expansion did not need all of it; EDamagedMember as Read.
    void Finish();

private:
    // The key as a plain pointer and the one function that opens with it: no interface of keys,
    // whose tables and type information the program would carry for its one kind of key.
    using TOpen = bool (*)(const void* key, const uint8_t* nonce, std::string_view aad, const uint8_t* sealed,
                           size_t size, const uint8_t* tag, uint8_t* out);
    template <class TKey>
    static bool OpenWith(const void* key, const uint8_t* nonce, std::string_view aad, const uint8_t* sealed,
                         size_t size, const uint8_t* tag, uint8_t* out) {
        return static_cast<const TKey*>(key)->Open(nonce, aad, sealed, size, tag, out);
    }
    TDecryptingStream(TStream& source, int64_t storedSize, uint32_t chunkSize, const TChunkBinding& binding,
                      const void* key, TOpen open);
    void OpenNextChunk();

    TStream& source_;
    TChunkLayout layout_;
    const void* const key_;
    const TOpen open_;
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

}  // namespace chunks
