#include "crypto/ChunkFormat.h"

namespace chunks {
namespace {

// Names what the data are, so that no other message of this format, sealed under the same
// key, reads as a chunk.
constexpr std::string_view kChunkLabel = "TSXCHUNK";

// The associated data: the label, the chunk's place (its index, 4 bytes, and last flag, 1), the
// member's method (1) and expanded size (4), then the section's name, whose length is what
// remains. Written in place rather than appended: the runtime makes one a member.
constexpr size_t kPlaceAt = kChunkLabel.size();
constexpr size_t kMethodAt = kPlaceAt + 5;
constexpr size_t kSizeAt = kMethodAt + 1;
constexpr size_t kNameAt = kSizeAt + 4;

void PutU32At(std::string& out, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string ChunkAad(const TChunkBinding& binding, uint32_t index, bool last) {
    std::string aad(kChunkLabel);
    aad.resize(kNameAt);
    aad[kMethodAt] = static_cast<char>(binding.method);
    PutU32At(aad, kSizeAt, static_cast<uint32_t>(binding.expandedSize));
    aad += binding.section;
    SetChunkPlace(aad, index, last);
    return aad;
}

void SetChunkPlace(std::string& aad, uint32_t index, bool last) {
    PutU32At(aad, kPlaceAt, index);
    aad[kPlaceAt + 4] = static_cast<char>(last ? 1 : 0);
}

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
