/*
 * Sizes the whole output first, then seals each chunk straight into its slot, so nothing is moved
 * or appended afterwards.
 */
#include "crypto/ChunkWriter.h"

#include <algorithm>

namespace chunks {

std::string SealChunks(const crypto::TAesGcm& key, const TChunkBinding& binding, std::string_view plain,
                       uint32_t chunkSize) {
    std::string stored(static_cast<size_t>(TChunkLayout::StoredSizeOf(static_cast<int64_t>(plain.size()), chunkSize)),
                       '\0');
    // Derived from the stored size, as the reader does it, so both sides agree on count and last
    // chunk. With 1 MiB chunks, 2,500,000 plain bytes make three, the last of 402,848; empty input
    // still makes one, of 28 bytes.
    const std::optional<TChunkLayout> layout = TChunkLayout::Of(static_cast<int64_t>(stored.size()), chunkSize);
    if (!layout) throw crypto::ECryptoError("A chunk size the reader does not take");
    auto* out = reinterpret_cast<uint8_t*>(stored.data());
    const auto* in = reinterpret_cast<const uint8_t*>(plain.data());
    for (uint32_t index = 0; index < layout->Count(); ++index) {
        uint8_t* chunk = out + layout->Offset(index);
        const size_t size = layout->StoredLength(index) - kOverhead;
        // Random nonces: one key seals every file that shares its password, and no two of its
        // messages may share a nonce.
        crypto::RandomBytes(chunk, crypto::kNonceSize);
        // Plain chunks lie chunkSize apart, stored ones chunkSize + kOverhead.
        key.Seal(chunk, ChunkAad(binding, index, index + 1 == layout->Count()),
                 in + static_cast<size_t>(index) * chunkSize, size, chunk + crypto::kNonceSize,
                 chunk + crypto::kNonceSize + size);
    }
    return stored;
}

}  // namespace chunks
