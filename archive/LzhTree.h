// The adaptive Huffman tree and the fixed offset code of method 2, shared by the expander and
// the builder's encoder so that both update the tree in exactly the same way.
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lzh {

constexpr unsigned kWindowSize = 4096;
constexpr unsigned kWindowMask = kWindowSize - 1;
constexpr unsigned kMinLength = 3;
constexpr unsigned kMaxLength = 60;
constexpr unsigned kPresetEnd = kWindowSize - kMaxLength;  // first position written: 4036
constexpr uint8_t kPresetByte = 0x20;
constexpr unsigned kSymbols = 256 + kMaxLength - kMinLength + 1;  // 314
constexpr unsigned kNodes = 2 * kSymbols - 1;                    // 627
constexpr unsigned kRoot = kNodes - 1;                            // 626
constexpr unsigned kLeaf = kNodes;                                // child value of a leaf: kLeaf + symbol
constexpr unsigned kRebuildWeight = 0x8000;

// Weights past the last node: the first stops the exchange scan, the rest let it compare
// eight weights at a time.
constexpr unsigned kWeightPadding = 8;

struct Tree {
    uint16_t weight[kNodes + kWeightPadding];  // in node order, never decreasing
    uint16_t child[kNodes];               // first child (even), or kLeaf + symbol
    uint16_t parent[kNodes + kSymbols];   // parent of a node; parent[kLeaf + s] is the leaf of s

    void Init();
    void Rebuild();

    // Counts one use of `symbol`, keeping the weights in node order.
    inline void Update(unsigned symbol) {
        if (weight[kRoot] == kRebuildWeight) Rebuild();
        UpdateFrom(parent[kLeaf + symbol]);
    }

    // Counts one use of the subtree at `node` and of every node above it.
    inline void UpdateFrom(unsigned node) {
        unsigned c = node;
        do {
            unsigned w = ++weight[c];
            if (w > weight[c + 1]) c = Exchange(c, w);
            c = parent[c];
        } while (c != 0);
    }

    // Node c has just grown to weight w, past its successor: swaps its subtree with that of the
    // last node still lighter than w, and gives that node, where the grown subtree now stands.
    inline unsigned Exchange(unsigned c, unsigned w) {
        unsigned l = LastLighter(c + 1, w);
        weight[c] = weight[l];
        weight[l] = static_cast<uint16_t>(w);
        unsigned i = child[c];
        parent[i] = static_cast<uint16_t>(l);
        if (i < kLeaf) parent[i + 1] = static_cast<uint16_t>(l);
        unsigned j = child[l];
        child[l] = static_cast<uint16_t>(i);
        parent[j] = static_cast<uint16_t>(c);
        if (j < kLeaf) parent[j + 1] = static_cast<uint16_t>(c);
        child[c] = static_cast<uint16_t>(j);
        return l;
    }

    // The last node from `l` on that weighs less than w, given that `l` does. Most runs of
    // equal weights are short, so eight at a time usually settle it in one step.
    inline unsigned LastLighter(unsigned l, unsigned w) const {
#if defined(__SSE2__)
        const __m128i below = _mm_set1_epi16(static_cast<short>(w - 1));
        for (;;) {
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + l + 1));
            // Lanes whose weight is at most w - 1; the padding weighs 0xFFFF, more than any w.
            unsigned lighter = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(next, below), _mm_setzero_si128()));
            if (lighter != 0xFFFF) return l + static_cast<unsigned>(__builtin_ctz(~lighter)) / 2;
            l += 8;
        }
#else
        while (w > weight[l + 1]) ++l;
        return l;
#endif
    }
};

// Offsets 0..4095: the upper six bits in a prefix code of 3 to 8 bits, then the lower six bits.
struct OffsetCode {
    uint8_t upper[256];   // by the first eight bits read: the upper six bits of the offset
    uint8_t length[256];  // by the first eight bits read: the length of the upper bits' code
    uint8_t code[64];     // by upper bits: their code
    uint8_t codeLength[64];
};

constexpr OffsetCode MakeOffsetCode() {
    OffsetCode t{};
    // Rows: codes of `bits` bits for `count` consecutive upper values, starting at code `first`.
    struct Row { unsigned bits, count, first; };
    constexpr Row rows[] = {{3, 1, 0x0}, {4, 3, 0x2}, {5, 8, 0xA}, {6, 12, 0x24}, {7, 24, 0x60}, {8, 16, 0xF0}};
    unsigned u = 0;
    for (const Row& r : rows) {
        for (unsigned k = 0; k < r.count; ++k, ++u) {
            unsigned code = r.first + k;
            t.code[u] = static_cast<uint8_t>(code);
            t.codeLength[u] = static_cast<uint8_t>(r.bits);
            unsigned spread = 1u << (8 - r.bits);
            for (unsigned b = code << (8 - r.bits), e = b + spread; b < e; ++b) {
                t.upper[b] = static_cast<uint8_t>(u);
                t.length[b] = static_cast<uint8_t>(r.bits);
            }
        }
    }
    return t;
}

inline constexpr OffsetCode kOffsetCode = MakeOffsetCode();

}  // namespace lzh
