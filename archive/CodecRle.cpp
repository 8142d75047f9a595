// Method 1: literals, and 0x94 escape codes that stand for a 0x94 byte or a run.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "archive/CodecEngine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {

namespace {

constexpr uint8_t kRleEscape = 0x94;
constexpr size_t kMapWords = kBlockSize / 64;

// Cursors of the engine held in registers for the loop; written back around the slow paths.
struct RleCursor {
    explicit RleCursor(Engine& engine)
        : e(engine), src(e.SourcePos), srcEnd(e.SourceEnd), out(e.DestPos), outEnd(e.DestBuffer + kDestBlockSize) {}

    Engine& e;
    const uint8_t* src;
    const uint8_t* srcEnd;
    uint8_t* out;
    uint8_t* const outEnd;

    uint8_t Refill() {
        e.SourcePos = src;
        uint8_t b = RefillSource(e);
        src = e.SourcePos;
        srcEnd = e.SourceEnd;
        return b;
    }
    size_t Room() {
        if (out == outEnd) {
            e.DestPos = out;
            FlushDestBlock(e);
            out = e.DestPos;
        }
        return static_cast<size_t>(outEnd - out);
    }
    void Put(const uint8_t* data, size_t count) {
        while (count != 0) {
            size_t n = std::min(count, Room());
            std::memcpy(out, data, n);
            out += n, data += n, count -= n;
        }
    }
    void Fill(uint8_t value, size_t count) {
        while (count != 0) {
            size_t n = std::min(count, Room());
            std::memset(out, value, n);
            out += n, count -= n;
        }
    }
    void Finish() {
        e.SourcePos = src;
        e.DestPos = out;
    }
};

// One bit for each byte of the source buffer that is an escape, 64 bytes a word. The last byte
// of the refill is left out: the count of an escape there comes with the next refill.
void MapEscapes(const uint8_t* buffer, size_t size, uint64_t* words) {
    size_t wordCount = (size + 63) / 64;
#if defined(__SSE2__)
    const __m128i escape = _mm_set1_epi8(static_cast<char>(kRleEscape));
    for (size_t w = 0; w < wordCount; ++w) {
        const auto* p = reinterpret_cast<const __m128i*>(buffer + w * 64);
        uint64_t m0 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p), escape)));
        uint64_t m1 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 1), escape)));
        uint64_t m2 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 2), escape)));
        uint64_t m3 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 3), escape)));
        words[w] = m0 | m1 << 16 | m2 << 32 | m3 << 48;
    }
#else
    for (size_t w = 0; w < wordCount; ++w) {
        uint64_t m = 0;
        for (size_t i = 0; i < 64; ++i) m |= static_cast<uint64_t>(buffer[w * 64 + i] == kRleEscape) << i;
        words[w] = m;
    }
#endif
    // Bytes past the refill are stale; the last byte of it is taken by the byte-wise loop.
    size_t last = size - 1;
    words[last / 64] &= (uint64_t{1} << (last % 64)) - 1;
}

// Copies at least `count` bytes in 16-byte pieces; both buffers have room for the excess.
// Most literal stretches are shorter than 64 bytes, so one round covers them without a branch.
inline void CopyOver(uint8_t* out, const uint8_t* from, size_t count) {
    size_t i = 0;
    do {
        std::memcpy(out + i, from + i, 16);
        std::memcpy(out + i + 16, from + i + 16, 16);
        std::memcpy(out + i + 32, from + i + 32, 16);
        std::memcpy(out + i + 48, from + i + 48, 16);
        i += 64;
    } while (i < count);
}

inline void FillOver(uint8_t* out, uint8_t value, size_t count) {
#if defined(__SSE2__)
    const __m128i piece = _mm_set1_epi8(static_cast<char>(value));
    size_t i = 0;
    do {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), piece);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), piece);
        i += 32;
    } while (i < count);
#else
    std::memset(out, value, count);
#endif
}

// Writes one code's literals and run through the exact byte output, which sends out a block
// when it is full and one more byte is due, just as byte-wise writing would.
[[gnu::noinline]] uint8_t* PutCodeExactly(RleCursor& c, uint8_t* out, const uint8_t* literals, size_t literalCount,
                                          uint8_t value, size_t count) {
    c.out = out;
    c.Put(literals, literalCount);
    c.Fill(value, count);
    return c.out;
}

// Expands the codes of the current refill whose count byte lies in it, and the literals after
// the last of them. Near the end of the destination buffer the exact writes take over. Gives
// back the repeat byte.
uint8_t ExpandRefill(RleCursor& c, uint8_t repeatByte) {
    // A run writes up to 254 bytes; the over-copies add less than 64 to the literals and less
    // than 32 to the run.
    constexpr size_t kRunRoom = 64 + 256 + 32;
    const uint8_t* const buffer = c.e.SourceBuffer;
    uint64_t escapes[kMapWords];
    size_t size = static_cast<size_t>(c.srcEnd - buffer);
    MapEscapes(buffer, size, escapes);
    const uint64_t* const wordsEnd = escapes + (size + 63) / 64;
    size_t offset = static_cast<size_t>(c.src - buffer);
    const uint64_t* word = escapes + offset / 64;
    const uint8_t* wordStart = buffer + offset / 64 * 64;
    uint64_t bits = *word & (~uint64_t{0} << (offset % 64));
    const uint8_t* src = c.src;
    uint8_t* out = c.out;
    uint8_t* const outEnd = c.outEnd;
    for (;;) {
        while (bits == 0) {
            if (++word == wordsEnd) goto literalsLeft;
            bits = *word;
            wordStart += 64;
        }
        const uint8_t* escape = wordStart + static_cast<unsigned>(__builtin_ctzll(bits));
        bits &= bits - 1;
        if (escape < src) continue;  // the count byte of the code just expanded
        size_t literals = static_cast<size_t>(escape - src);
        // The byte before is readable even at the buffer's start (it has a margin in front).
        uint8_t before = escape[-1];
        repeatByte = literals != 0 ? before : repeatByte;
        unsigned n = escape[1];
        // Count 0 stands for one escape byte, any other for n - 1 repeats; without branches.
        unsigned isRun = n != 0;
        uint8_t value = static_cast<uint8_t>(kRleEscape ^ ((kRleEscape ^ repeatByte) & (0u - isRun)));
        size_t count = n - 1u + 2u * (1u - isRun);
        if (static_cast<size_t>(outEnd - out) >= literals + kRunRoom) {
            CopyOver(out, src, literals);
            out += literals;
            FillOver(out, value, count);
            out += count;
        } else {
            out = PutCodeExactly(c, out, src, literals, value, count);
        }
        repeatByte = kRleEscape;
        src = escape + 2;
    }
literalsLeft:
    c.out = out;
    const uint8_t* end = c.srcEnd;
    if (end[-1] == kRleEscape && end - 1 >= src) --end;  // a code split across refills
    if (end > src) {
        c.Put(src, static_cast<size_t>(end - src));
        repeatByte = end[-1];
        src = end;
    }
    c.src = src;
    return repeatByte;
}

}  // namespace

void ExpandRle(Engine& e) {
    RleCursor c(e);
    uint8_t repeatByte = 0;
    for (;;) {
        uint8_t b;
        if (c.src != c.srcEnd) {
            // Bytes handed out after a stop still carry the end flag.
            if (e.SourceEnded) break;
            const uint8_t* before = c.src;
            repeatByte = ExpandRefill(c, repeatByte);
            if (c.src != before) continue;
            b = *c.src++;
        } else {
            b = c.Refill();
            if (e.SourceEnded) break;
        }
        if (b != kRleEscape) {
            c.Put(&b, 1);
            repeatByte = b;
            continue;
        }
        // An escape: the count byte is taken whatever the end flag says (0 when the data ends here).
        uint8_t n = c.src != c.srcEnd ? *c.src++ : c.Refill();
        if (n == 0)
            c.Put(&kRleEscape, 1);
        else
            c.Fill(repeatByte, n - 1u);
        repeatByte = kRleEscape;
    }
    c.Finish();
}

}  // namespace codec
