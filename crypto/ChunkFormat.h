// The stored form of an encrypted member: its bytes (compressed first, when the member's
// method compresses) cut into chunks of a fixed size, the last one shorter or empty, each
// sealed as one complete AES-256-GCM message:
//
//   nonce (12 bytes) | ciphertext (as long as its plain chunk) | tag (16 bytes)
//
// Chunks lie back to back; how many there are and how long each is follows from the member's
// stored size alone, so a member cut short or grown has another last chunk. Each chunk's
// associated data binds it to its place: the section it belongs to, the member's method and
// expanded size, its index and whether it is the last, so that no chunk can be moved to another
// file or place, dropped, repeated, or cut off without failing its tag.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/ArchiveFormat.h"
#include "archive/Codec.h"
#include "crypto/Crypto.h"

namespace chunks {

inline constexpr size_t kOverhead = crypto::kNonceSize + crypto::kTagSize;
// An encrypted member's lock word says so (archive_format::kEncryptedLockWord); its checksum is
// 0: it keeps no byte sum of its plain bytes, which would tell whether a guess at them is right.
using archive_format::kEncryptedLockWord;
// What the builder writes. Each chunk is one call of the system's cryptography, which costs a
// fixed time besides its bytes: under Wine, 64 KiB chunks made a 1 GB run about 40 % slower than
// a plain package's, 1 MiB chunks 5 to 15 % (runs on a shared machine). A package says its own
// chunk size, so packages of smaller chunks read as before.
inline constexpr uint32_t kDefaultChunkSize = 1024 * 1024;
// The sizes a reader takes: a chunk is held whole in memory, twice (stored and opened), so a
// run holds two buffers of the package's chunk size while it reads an encrypted file: 2 MiB at
// the default, 8 MiB at most.
inline constexpr uint32_t kSmallestChunkSize = 1024;
inline constexpr uint32_t kLargestChunkSize = 4 * 1024 * 1024;

// Raises EDamagedMember(why): the one place that throws it for encrypted data and CIPHER.PAK,
// so that no check carries a throw of its own.
[[noreturn]] void Refuse(const char* why);
// Every failure of a member's chunks is the same damage.
[[noreturn]] inline void Damaged() { Refuse("Encrypted data do not authenticate -- the file is damaged or was changed"); }

// What every chunk of one member is bound to besides its own place.
struct TChunkBinding {
    std::string_view section;  // the section's name, as the package names it (not as stored)
    uint8_t method = 0;
    int32_t expandedSize = 0;
};

// How long the associated data of each chunk of a member are.
size_t ChunkAadSize(const TChunkBinding& binding);
// Writes the associated data of chunk `index` into `aad` (ChunkAadSize bytes): the reader keeps
// them in its one buffer instead of a string of their own.
void PutChunkAad(uint8_t* aad, const TChunkBinding& binding, uint32_t index, bool last);
// Turns the associated data of one chunk of a member into another's.
void SetChunkPlace(uint8_t* aad, uint32_t index, bool last);
// The associated data of chunk `index`, as a string.
std::string ChunkAad(const TChunkBinding& binding, uint32_t index, bool last);
inline void SetChunkPlace(std::string& aad, uint32_t index, bool last) {
    SetChunkPlace(reinterpret_cast<uint8_t*>(aad.data()), index, last);
}

// Where the chunks of a member lie in its stored data.
class TChunkLayout {
public:
    // Nothing when no run of chunks of this size is `storedSize` bytes long (at least one chunk,
    // the last holding at least its nonce and tag), or when the chunk size is not one a reader takes.
    static std::optional<TChunkLayout> Of(int64_t storedSize, uint32_t chunkSize);
    // The stored size of `plainSize` bytes in chunks of `chunkSize`.
    static int64_t StoredSizeOf(int64_t plainSize, uint32_t chunkSize);

    uint32_t Count() const { return count_; }
    uint32_t ChunkSize() const { return chunkSize_; }
    int64_t StoredSize() const { return storedSize_; }
    int64_t PlainSize() const { return storedSize_ - static_cast<int64_t>(count_) * kOverhead; }
    // Offset of chunk `index` in the stored data, and its stored length (nonce and tag included).
    int64_t Offset(uint32_t index) const { return static_cast<int64_t>(index) * (chunkSize_ + kOverhead); }
    size_t StoredLength(uint32_t index) const;

private:
    TChunkLayout(int64_t storedSize, uint32_t chunkSize, uint32_t count)
        : storedSize_(storedSize), chunkSize_(chunkSize), count_(count) {}
    int64_t storedSize_;
    uint32_t chunkSize_;
    uint32_t count_;
};

}  // namespace chunks
