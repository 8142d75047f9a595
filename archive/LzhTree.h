// The adaptive Huffman tree and the fixed offset code of method 2, shared by the expander and
// the builder's encoder so that both update the tree in exactly the same way.
#pragma once
#include <cstdint>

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

struct Tree {
    uint16_t weight[kNodes + 1];          // the entry past the last node stops the exchange scan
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
        unsigned l = c + 1;
        while (w > weight[l + 1]) ++l;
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
