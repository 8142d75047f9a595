// Method 2: LZSS over a 4096-byte window, literals and copy lengths in one adaptive Huffman
// code, copy offsets in a fixed prefix code. The data carry no end code: the size says when to stop.
#include "archive/CodecEngine.h"
#include "archive/LzhTree.h"

namespace lzh {

void Tree::Init() {
    for (unsigned s = 0; s < kSymbols; ++s) {
        weight[s] = 1;
        child[s] = static_cast<uint16_t>(kLeaf + s);
        parent[kLeaf + s] = static_cast<uint16_t>(s);
    }
    for (unsigned n = kSymbols, k = 0; n < kNodes; ++n, k += 2) {
        weight[n] = static_cast<uint16_t>(weight[k] + weight[k + 1]);
        child[n] = static_cast<uint16_t>(k);
        parent[k] = parent[k + 1] = static_cast<uint16_t>(n);
    }
    weight[kNodes] = 0xFFFF;
    parent[kRoot] = 0;
}

void Tree::Rebuild() {
    unsigned j = 0;
    for (unsigned n = 0; n < kNodes; ++n) {
        if (child[n] >= kLeaf) {
            weight[j] = static_cast<uint16_t>((weight[n] + 1u) / 2);
            child[j] = child[n];
            ++j;
        }
    }
    for (unsigned n = kSymbols, k = 0; n < kNodes; ++n, k += 2) {
        unsigned w = weight[k] + weight[k + 1];
        unsigned m = n - 1;
        while (w < weight[m]) --m;
        ++m;
        for (unsigned i = n; i > m; --i) {
            weight[i] = weight[i - 1];
            child[i] = child[i - 1];
        }
        weight[m] = static_cast<uint16_t>(w);
        child[m] = static_cast<uint16_t>(k);
    }
    for (unsigned n = 0; n < kNodes; ++n) {
        unsigned k = child[n];
        parent[k] = static_cast<uint16_t>(n);
        if (k < kLeaf) parent[k + 1] = static_cast<uint16_t>(n);
    }
}

}  // namespace lzh

namespace codec {

using namespace lzh;

namespace {

// Everything one expansion needs, in one block of constant size.
struct LzhState {
    Tree tree;
    uint8_t ring[kWindowSize];
};

}  // namespace

void ExpandLzh(int32_t expandedSize) {
    if (expandedSize == 0) return;
    LzhState state;
    Tree& tree = state.tree;
    uint8_t* const ring = state.ring;
    tree.Init();
    for (unsigned i = 0; i < kPresetEnd; ++i) ring[i] = kPresetByte;
    for (unsigned i = kPresetEnd; i < kWindowSize; ++i) ring[i] = 0;

    // The engine's cursors live in registers here and go back to the engine around slow paths.
    EngineState& e = Engine;
    const uint8_t* src = e.SourcePos;
    const uint8_t* srcEnd = e.SourceEnd;
    bool ended = e.SourceEnded;
    uint8_t* out = e.DestPos;
    uint8_t* const outEnd = e.DestBuffer + kBlockSize;

    // Valid bits stand at the top: bit 31 is the next one. A byte is taken whenever eight or
    // fewer bits are left, even when fewer are needed, so the source is read at the same points
    // as a 16-bit bit buffer would read it.
    uint32_t bits = 0;
    unsigned bitCount = 0;
    auto fill = [&] {
        if (bitCount <= 8) {
            unsigned v;
            if (src != srcEnd) {
                v = *src++;
            } else {
                e.SourcePos = src;
                v = RefillSource();
                src = e.SourcePos;
                srcEnd = e.SourceEnd;
                ended = e.SourceEnded;
            }
            if (ended) v = 0;  // bytes taken while the input counts as ended carry no data
            bits |= v << (24 - bitCount);
            bitCount += 8;
        }
    };
    auto readBits = [&](unsigned n) -> unsigned {
        fill();
        unsigned r = bits >> (32 - n);
        bits <<= n;
        bitCount -= n;
        return r;
    };
    auto put = [&](uint8_t v) {
        if (out == outEnd) {
            e.DestPos = out;
            FlushDestBlock();
            out = e.DestPos;
        }
        *out++ = v;
    };

    unsigned ringPos = kPresetEnd;
    int64_t outCount = 0;  // a copy may run up to 59 bytes past a size near the 32-bit limit
    while (outCount < expandedSize) {
        unsigned n = tree.child[kRoot];
        while (n < kLeaf) n = tree.child[n + readBits(1)];
        unsigned symbol = n - kLeaf;
        tree.Update(symbol);
        if (symbol < 256) {
            put(static_cast<uint8_t>(symbol));
            ring[ringPos] = static_cast<uint8_t>(symbol);
            ringPos = (ringPos + 1) & kWindowMask;
            ++outCount;
            continue;
        }
        unsigned first = readBits(8);
        unsigned codeLength = kOffsetCode.length[first];
        unsigned rest = readBits(codeLength - 2);
        unsigned offset = kOffsetCode.upper[first] * 64u + (((first << (codeLength - 2)) + rest) & 63u);
        unsigned length = symbol - 253;
        unsigned from = (ringPos - offset - 1) & kWindowMask;
        for (unsigned k = 0; k < length; ++k) {
            uint8_t v = ring[(from + k) & kWindowMask];
            put(v);
            ring[ringPos] = v;
            ringPos = (ringPos + 1) & kWindowMask;
        }
        outCount += length;
    }
    e.SourcePos = src;
    e.DestPos = out;
}

}  // namespace codec
