#include "crypto/ChunkFormat.h"

#include <cstring>

namespace chunks {
namespace {

// Names what the data are, so that no other message of this format, sealed under the same
// key, reads as a chunk.
constexpr std::string_view kChunkLabel = "TSXCHUNK";

// The associated data: the label, the chunk's place (its index, 4 bytes, and last flag, 1), the
// member's method (1) and expanded size (4), then the section's name, whose length is what
// remains.
constexpr size_t kPlaceAt = kChunkLabel.size();
constexpr size_t kMethodAt = kPlaceAt + 5;
constexpr size_t kSizeAt = kMethodAt + 1;
constexpr size_t kNameAt = kSizeAt + 4;

void PutU32At(uint8_t* out, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

size_t ChunkAadSize(const TChunkBinding& binding) { return kNameAt + binding.section.size(); }

void PutChunkAad(uint8_t* aad, const TChunkBinding& binding, uint32_t index, bool last) {
    std::memcpy(aad, kChunkLabel.data(), kChunkLabel.size());
    SetChunkPlace(aad, index, last);
    aad[kMethodAt] = binding.method;
    PutU32At(aad + kSizeAt, static_cast<uint32_t>(binding.expandedSize));
    if (!binding.section.empty()) std::memcpy(aad + kNameAt, binding.section.data(), binding.section.size());
}

void SetChunkPlace(uint8_t* aad, uint32_t index, bool last) {
    PutU32At(aad + kPlaceAt, index);
    aad[kPlaceAt + 4] = last ? 1 : 0;
}

std::string ChunkAad(const TChunkBinding& binding, uint32_t index, bool last) {
    std::string aad(ChunkAadSize(binding), '\0');
    PutChunkAad(reinterpret_cast<uint8_t*>(aad.data()), binding, index, last);
    return aad;
}

void Refuse(const char* why) { throw EDamagedMember(why); }

std::optional<TChunkLayout> TChunkLayout::Of(int64_t storedSize, uint32_t chunkSize) {
    if (chunkSize < kSmallestChunkSize || chunkSize > kLargestChunkSize) return std::nullopt;
    if (storedSize < static_cast<int64_t>(kOverhead)) return std::nullopt;
    const int64_t whole = static_cast<int64_t>(chunkSize) + kOverhead;
    // Every chunk but the last is whole; the last holds from none to all of a chunk's bytes.
    const int64_t count = (storedSize + whole - 1) / whole;
    const int64_t last = storedSize - (count - 1) * whole;
    if (last < static_cast<int64_t>(kOverhead) || count > UINT32_MAX) return std::nullopt;
    return TChunkLayout(storedSize, chunkSize, static_cast<uint32_t>(count));
}

int64_t TChunkLayout::StoredSizeOf(int64_t plainSize, uint32_t chunkSize) {
    const int64_t count = plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
    return plainSize + count * static_cast<int64_t>(kOverhead);
}

size_t TChunkLayout::StoredLength(uint32_t index) const {
    if (index + 1 < count_) return chunkSize_ + kOverhead;
    return static_cast<size_t>(storedSize_ - Offset(index));
}

}  // namespace chunks
