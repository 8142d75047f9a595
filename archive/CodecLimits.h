// How much memory a stream of the custom method's codecs may ask for. The builder writes no
// stream that needs more; the runtime refuses one that does, so that a package of any size
// expands in a bounded amount of private memory (well under 64 MB with both codecs' tables).
#pragma once
#include <cstdint>

namespace codec {

// zstd: a window of at most 2^24 bytes (16 MB; level 19 takes 8 MB).
constexpr int kMaxWindowLog = 24;
// LZMA: a dictionary of at most 32 MB; a smaller member needs no more than its own size.
constexpr uint32_t kMaxDictionarySize = uint32_t(1) << 25;

// The LZMA member's first byte: which branch filter follows the decoder.
enum class TBranchFilter : uint8_t { None = 0, X86 = 1 };
// The LZMA member's header: the filter byte, then the five bytes of LZMA properties (lc, lp,
// pb as one byte, the dictionary size little-endian); the LZMA data follow, ended by the end
// marker.
constexpr int kLzmaHeaderSize = 6;

}  // namespace codec
