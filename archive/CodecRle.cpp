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

// Cursors of the engine held in registers for the loop; written back around the slow paths.
struct RleCursor {
    const uint8_t* src = Engine.SourcePos;
    const uint8_t* srcEnd = Engine.SourceEnd;
    uint8_t* out = Engine.DestPos;
    uint8_t* const outEnd = Engine.DestBuffer + kBlockSize;

    uint8_t Refill() {
        Engine.SourcePos = src;
        uint8_t b = RefillSource();
        src = Engine.SourcePos;
        srcEnd = Engine.SourceEnd;
        return b;
    }
    size_t Room() {
        if (out == outEnd) {
            Engine.DestPos = out;
            FlushDestBlock();
            out = Engine.DestPos;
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
        Engine.SourcePos = src;
        Engine.DestPos = out;
    }
};

}  // namespace

#if defined(__SSE2__)
// Decodes while both buffers have room for any one step: 16 source bytes to look at, and a
// run of up to 254 bytes written 16 at a time. Gives back the repeat byte.
static uint8_t ExpandFast(RleCursor& c, uint8_t repeatByte) {
    constexpr ptrdiff_t kDestRoom = 16 + 256;
    const __m128i escape = _mm_set1_epi8(static_cast<char>(kRleEscape));
    const uint8_t* literalsFrom = c.src;  // literals since the last escape code
    while (c.srcEnd - c.src >= 16 && c.outEnd - c.out >= kDestRoom) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out), v);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, escape)));
        if (mask == 0) {
            c.src += 16, c.out += 16;
            continue;
        }
        unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        c.src += k, c.out += k;
        if (c.srcEnd - c.src < 2) break;  // the count byte lies beyond this refill
        if (c.src != literalsFrom) repeatByte = c.src[-1];
        unsigned n = c.src[1];
        c.src += 2;
        // Most runs are short: two stores cover them without a data-dependent loop.
        __m128i run = _mm_set1_epi8(static_cast<char>(n == 0 ? kRleEscape : repeatByte));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out), run);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out + 16), run);
        for (unsigned i = 32; i + 1 < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out + i), run);
        c.out += n == 0 ? 1 : n - 1;
        repeatByte = kRleEscape;
        literalsFrom = c.src;
    }
    if (c.src != literalsFrom) repeatByte = c.src[-1];
    return repeatByte;
}
#else
// Copies the literals up to the next escape of this refill.
static uint8_t ExpandFast(RleCursor& c, uint8_t repeatByte) {
    auto* escape = static_cast<const uint8_t*>(std::memchr(c.src, kRleEscape, static_cast<size_t>(c.srcEnd - c.src)));
    const uint8_t* spanEnd = escape ? escape : c.srcEnd;
    if (spanEnd == c.src) return repeatByte;
    c.Put(c.src, static_cast<size_t>(spanEnd - c.src));
    c.src = spanEnd;
    return c.src[-1];
}
#endif

void ExpandRle() {
    RleCursor c;
    uint8_t repeatByte = 0;
    for (;;) {
        uint8_t b;
        if (c.src != c.srcEnd) {
            // Bytes handed out after a stop still carry the end flag.
            if (Engine.SourceEnded) break;
            const uint8_t* before = c.src;
            repeatByte = ExpandFast(c, repeatByte);
            if (c.src != before) continue;
            b = *c.src++;
        } else {
            b = c.Refill();
            if (Engine.SourceEnded) break;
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
