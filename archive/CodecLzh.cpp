// Method 2: LZSS over a 4096-byte window, literals and copy lengths in one adaptive Huffman
// code, copy offsets in a fixed prefix code. The data carry no end code: the size says when to
// stop, and data that end before it are damage.
#include <cstring>
#include <memory>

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

// The window is kept as the 4096 bytes in front of the output block rather than as a ring, so
// that a copy reads straight behind the byte it writes. Before the first byte the window holds
// the preset: 60 zero bytes (positions 4036 to 4095, never written yet) and then 4036 spaces.
constexpr size_t kHistory = kWindowSize;
constexpr unsigned kPresetZeros = kWindowSize - kPresetEnd;
// A copy is written in 16-byte pieces and may run up to this far past its last byte.
constexpr size_t kCopySlack = 64;
// A symbol's code is at most 22 bits deep: every node's weight is at least the sum of the
// weights of its child and its parent's other child (siblings stand next to each other in
// weight order), so a depth of d needs a root weight of at least the Fibonacci number
// F(d + 2), and the root never weighs more than 32768 < F(24). With an offset of 14 bits,
// one symbol takes at most 36 bits, so 57 bits in the buffer always cover it.
constexpr unsigned kMaxDepth = 24;
constexpr unsigned kBitsPerSymbol = 57;

// The first levels of the tree, walked for every value of the next kTopBits bits: a symbol
// starts with one lookup instead of as many dependent loads. The table stays valid until an
// exchange changes the children of a node it passed through, or the tree is rebuilt.
constexpr unsigned kTopBits = 3;

struct TopEntry {
    uint16_t next;  // the child value reached: a leaf marker, or the first child where the walk goes on
    uint16_t bits;  // bits taken
    uint16_t path[kTopBits];
};

struct LzhState {
    Tree tree;
    uint16_t path[kMaxDepth + 1];
    TopEntry top[1u << kTopBits];
    uint8_t inTop[kNodes];  // nodes whose children the table was made from
    alignas(16) uint8_t window[kHistory + kBlockSize + kCopySlack];

    void MakeTop() {
        std::memset(inTop, 0, sizeof inTop);
        inTop[kRoot] = 1;
        for (unsigned v = 0; v < (1u << kTopBits); ++v) {
            TopEntry& t = top[v];
            unsigned next = tree.child[kRoot], taken = 0;
            while (next < kLeaf && taken < kTopBits) {
                unsigned node = next + ((v >> (kTopBits - 1 - taken)) & 1u);
                t.path[taken++] = static_cast<uint16_t>(node);
                inTop[node] = 1;
                next = tree.child[node];
            }
            t.next = static_cast<uint16_t>(next);
            t.bits = static_cast<uint16_t>(taken);
        }
    }

    // Counts one use of the symbol whose walk passed path[0] (the root) to path[depth - 1] (its
    // leaf). Until an exchange moves the grown subtree, the nodes to count are the recorded
    // ones, so their addresses come without waiting for parent lookups. Gives whether the top
    // table has gone stale.
    bool Update(unsigned depth, unsigned symbol) {
        if (tree.weight[kRoot] == kRebuildWeight) {
            tree.Update(symbol);  // rebuilds first, which moves the nodes of the path
            return true;
        }
        for (unsigned k = depth; k != 0;) {
            unsigned c = path[--k];
            unsigned w = ++tree.weight[c];
            if (w > tree.weight[c + 1]) {
                unsigned stale = 0;
                do {
                    unsigned l = tree.Exchange(c, w);
                    stale |= inTop[c] | inTop[l];
                    c = tree.parent[l];
                    while (c != 0) {
                        w = ++tree.weight[c];
                        if (w > tree.weight[c + 1]) break;
                        c = tree.parent[c];
                    }
                } while (c != 0);
                return stale != 0;
            }
        }
        return false;
    }
};

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

}  // namespace

void ExpandLzh(Engine& e, int32_t expandedSize) {
    if (expandedSize == 0) return;
    auto state = std::make_unique<LzhState>();
    Tree& tree = state->tree;
    uint16_t* const path = state->path;
    tree.Init();
    state->MakeTop();
    uint8_t* const window = state->window;
    std::memset(window, 0, kPresetZeros);
    std::memset(window + kPresetZeros, kPresetByte, kHistory - kPresetZeros);
    uint8_t* const block = window + kHistory;
    uint8_t* const blockEnd = block + kBlockSize;

    // The engine writes its blocks from our buffer while this runs.
    uint8_t* const engineBuffer = e.DestBuffer;
    e.DestBuffer = e.DestPos = block;
    uint8_t* out = block;
    auto flush = [&] {
        e.DestPos = out;
        FlushDestBlock(e);
        std::memcpy(window, blockEnd - kHistory, kHistory);
        out = block;
    };

    const uint8_t* src = e.SourcePos;
    const uint8_t* srcEnd = e.SourceEnd;
    // Valid bits stand at the top: bit 63 is the next one. Below the valid bits lie the next
    // bytes of the buffer as a whole-word load found them, which the next load puts there again.
    // Once the data have ended, zero bits are added that carry nothing: the last `phantom`
    // valid bits are such bits, and a symbol that reaches into them is damage.
    uint64_t bits = 0;
    unsigned count = 0;
    unsigned phantom = 0;
    // Byte by byte, across refills of the engine's buffer, up to at least kBitsPerSymbol bits.
    auto fillSlowly = [&] {
        bits &= count == 0 ? 0 : ~uint64_t{0} << (64 - count);
        while (count < kBitsPerSymbol) {
            if (src != srcEnd) {
                bits |= static_cast<uint64_t>(*src++) << (56 - count);
                count += 8;
                continue;
            }
            e.SourcePos = src;
            uint8_t v = RefillSource(e);
            src = e.SourcePos;
            srcEnd = e.SourceEnd;
            if (!e.SourceEnded) {
                bits |= static_cast<uint64_t>(v) << (56 - count);
                count += 8;
            } else if (srcEnd != src) {
                // Stopped by the progress handler: the byte given for the stop and the bytes of
                // this buffer all read as zero.
                std::memset(e.SourceBuffer, 0, static_cast<size_t>(srcEnd - src));
                count += 8;
            } else {
                phantom += 64 - count;
                count = 64;
            }
        }
    };

    int64_t outCount = 0;  // a copy may run up to 59 bytes past a size near the 32-bit limit
    while (outCount < expandedSize) {
        if (count < kBitsPerSymbol) {
            if (srcEnd - src >= 8) {
                bits |= LoadBigEndian64(src) >> count;
                src += (63 - count) >> 3;
                count |= 56;
            } else {
                fillSlowly();
            }
        }
        const TopEntry& top = state->top[bits >> (64 - kTopBits)];
        path[0] = kRoot;
        std::memcpy(path + 1, top.path, sizeof top.path);
        unsigned depth = 1 + top.bits;
        unsigned next = top.next;
        bits <<= top.bits;
        while (next < kLeaf) {
            unsigned node = next + static_cast<unsigned>(bits >> 63);
            bits <<= 1;
            path[depth++] = static_cast<uint16_t>(node);
            next = tree.child[node];
        }
        count -= depth - 1;
        const unsigned symbol = next - kLeaf;
        if (state->Update(depth, symbol)) state->MakeTop();
        if (symbol < 256) {
            if (count < phantom) ThrowDataEnded();
            if (out == blockEnd) flush();
            *out++ = static_cast<uint8_t>(symbol);
            ++outCount;
            continue;
        }
        // The offset: the code of its upper six bits (3 to 8 bits long, told by the first eight
        // bits), then its lower six bits.
        const unsigned first = static_cast<unsigned>(bits >> 56);
        const unsigned taken = kOffsetCode.length[first] + 6u;
        const unsigned offset = kOffsetCode.upper[first] * 64u + (static_cast<unsigned>(bits >> (64 - taken)) & 63u);
        bits <<= taken;
        count -= taken;
        if (count < phantom) ThrowDataEnded();
        const unsigned length = symbol - 253;
        const size_t distance = offset + 1;
        if (static_cast<size_t>(blockEnd - out) >= kMaxLength) {
            const uint8_t* from = out - distance;
            if (distance >= 16) {
                for (unsigned k = 0; k < length; k += 16) std::memcpy(out + k, from + k, 16);
            } else {
                for (unsigned k = 0; k < length; ++k) out[k] = from[k];
            }
            out += length;
        } else {
            for (unsigned k = 0; k < length; ++k) {
                if (out == blockEnd) flush();
                *out = *(out - distance);
                ++out;
            }
        }
        outCount += length;
    }
    e.SourcePos = src;
    e.DestPos = out;
    FlushDestRest(e);
    e.DestBuffer = e.DestPos = engineBuffer;
}

}  // namespace codec
