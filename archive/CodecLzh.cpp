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
    for (unsigned n = kNodes; n < kNodes + kWeightPadding; ++n) weight[n] = 0xFFFF;
    parent[kRoot] = 0;
}

void Tree::Rebuild() {
    // The leaves in node order, their weights halved: still in weight order.
    uint16_t leafWeight[kSymbols], leafChild[kSymbols];
    for (unsigned n = 0, j = 0; n < kNodes; ++n) {
        if (child[n] >= kLeaf) {
            leafWeight[j] = static_cast<uint16_t>((weight[n] + 1u) / 2);
            leafChild[j] = child[n];
            ++j;
        }
    }
    // Each new node joins the next two nodes in order and goes after every node of no greater
    // weight, leaves included: a merge of the leaves with the new nodes, whose weights never
    // decrease, a leaf first on equal weights. The node joining k and k + 1 can only come
    // once they are placed.
    unsigned leaf = 0, k = 0;
    for (unsigned n = 0; n < kNodes; ++n) {
        const unsigned joined = k + 1 < n ? weight[k] + weight[k + 1] : ~0u;
        if (leaf < kSymbols && leafWeight[leaf] <= joined) {
            weight[n] = leafWeight[leaf];
            child[n] = leafChild[leaf];
            ++leaf;
        } else {
            weight[n] = static_cast<uint16_t>(joined);
            child[n] = static_cast<uint16_t>(k);
            k += 2;
        }
    }
    for (unsigned n = 0; n < kNodes; ++n) {
        unsigned c = child[n];
        parent[c] = static_cast<uint16_t>(n);
        if (c < kLeaf) parent[c + 1] = static_cast<uint16_t>(n);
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
// starts with one lookup instead of as many dependent loads. An entry stays valid until an
// exchange changes the children of a node it passed through: then the entries through that
// node are made again (for about one symbol in seventy on the benchmark corpus), and all of
// them when the tree is rebuilt. Six levels take about half the symbols to their leaf.
constexpr unsigned kTopBits = 6;

struct TopEntry {
    uint16_t next;  // the child value reached: a leaf marker, or the first child where the walk goes on
    uint16_t bits;  // bits taken
    uint16_t path[kTopBits];
};
static_assert(sizeof(TopEntry) == 16, "one entry is one 16-byte load");

// The tables of method 2, kept in the caller's TCodecState from member to member.
struct LzhState final : TMethodState {
    Tree tree;
    uint16_t path[kMaxDepth + 1];  // the nodes of the last walk, from the root down
    TopEntry top[1u << kTopBits];
    // Where the table last put a node: its level (1 for a child of the root, 0 for never) and
    // its first entry. A node may have left since; InTop tells.
    uint8_t topLevel[kNodes];
    uint8_t topFirst[kNodes];
    // Nodes, perhaps of the table, whose children an update changed; should an update make
    // more exchanges than this holds, the whole table is made again.
    uint16_t dirty[2 * kMaxDepth];
    alignas(16) uint8_t window[kHistory + kDestBlockSize + kCopySlack];

    void MakeTop() {
        TopEntry entry{};
        FillTop(tree.child[kRoot], 0, 0, entry);
    }

    // The entries whose first `taken` bits are `prefix`, reaching child value `next`: one for
    // all of them when that is a leaf or the table's depth, else those of each child.
    void FillTop(unsigned next, unsigned taken, unsigned prefix, TopEntry& entry) {
        if (next >= kLeaf || taken == kTopBits) {
            entry.next = static_cast<uint16_t>(next);
            entry.bits = static_cast<uint16_t>(taken);
            const unsigned span = 1u << (kTopBits - taken);
            for (unsigned v = prefix * span; v < (prefix + 1) * span; ++v) top[v] = entry;
            return;
        }
        for (unsigned b = 0; b < 2; ++b) {
            const unsigned node = next + b, first = (prefix * 2 + b) << (kTopBits - 1 - taken);
            topLevel[node] = static_cast<uint8_t>(taken + 1);
            topFirst[node] = static_cast<uint8_t>(first);
            entry.path[taken] = static_cast<uint16_t>(node);
            FillTop(tree.child[node], taken + 1, prefix * 2 + b, entry);
        }
    }

    bool InTop(unsigned node) const {
        const unsigned level = topLevel[node];
        if (level == 0) return false;
        const TopEntry& entry = top[topFirst[node]];
        return entry.bits >= level && entry.path[level - 1] == node;
    }

    // Makes again the entries that pass through `node`, whose children have changed.
    void RefillTop(unsigned node) {
        if (!InTop(node)) return;
        const unsigned taken = topLevel[node];
        TopEntry entry = top[topFirst[node]];  // the path down to the node
        FillTop(tree.child[node], taken, topFirst[node] >> (kTopBits - taken), entry);
    }

    // Walks the tree from the root by the bits at the top of `bits`, takes them out, and counts
    // one use of the symbol reached. Every node passed is counted on the way down. A node must
    // trade places with another only when it weighed as much as its successor before the
    // symbol: the nodes counted before it in the tree's own order (below it on the path) lie
    // before it, and the successor is never one counted on the way down (when it is the parent,
    // it outweighs the node anyway). So the walk notes the lowest such node; when there is one,
    // the counts above it are taken back and the update goes on from there as the tree's own does.
    [[gnu::always_inline]] inline unsigned Symbol(uint64_t& bits, unsigned& count) {
        uint16_t* const weight = tree.weight;
        if (weight[kRoot] == kRebuildWeight) return SymbolBeforeRebuild(bits, count);
        const TopEntry& entry = top[bits >> (64 - kTopBits)];
        path[0] = kRoot;
        std::memcpy(path + 1, entry.path, sizeof entry.path);
        unsigned depth = 1 + entry.bits;
        unsigned next = entry.next;
        bits <<= entry.bits;
        unsigned lowest = 0;  // the root never weighs as much as the stop after it
        for (unsigned i = 0; i < depth; ++i) {
            const unsigned node = path[i], w = weight[node];
            lowest = w == weight[node + 1] ? i : lowest;
            weight[node] = static_cast<uint16_t>(w + 1);
        }
        while (next < kLeaf) {
            const unsigned node = next + static_cast<unsigned>(bits >> 63);
            bits <<= 1;
            path[depth] = static_cast<uint16_t>(node);
            const unsigned w = weight[node];
            lowest = w == weight[node + 1] ? depth : lowest;
            weight[node] = static_cast<uint16_t>(w + 1);
            ++depth;
            next = tree.child[node];
        }
        count -= depth - 1;
        if (lowest != 0) Reorder(lowest);
        return next - kLeaf;
    }

    // The update from path[level] up, whose count is in and which outweighs its successor.
    void Reorder(unsigned level) {
        for (unsigned i = 0; i < level; ++i) --tree.weight[path[i]];
        unsigned c = path[level], w = tree.weight[c], dirtyCount = 0;
        bool remake = false;
        for (;;) {
            if (w > tree.weight[c + 1]) {
                const unsigned l = tree.Exchange(c, w);
                // Only the children of c and l have changed.
                if (dirtyCount + 2 > sizeof dirty / sizeof dirty[0]) {
                    remake = true;
                } else {
                    if (topLevel[c] != 0) dirty[dirtyCount++] = static_cast<uint16_t>(c);
                    if (topLevel[l] != 0) dirty[dirtyCount++] = static_cast<uint16_t>(l);
                }
                c = l;
            }
            c = tree.parent[c];
            if (c == 0) break;
            w = ++tree.weight[c];
        }
        if (remake) {
            MakeTop();
        } else {
            for (unsigned i = 0; i < dirtyCount; ++i) RefillTop(dirty[i]);
        }
    }

    // The root has reached the weight that rebuilds the tree before the symbol's count.
    unsigned SymbolBeforeRebuild(uint64_t& bits, unsigned& count) {
        unsigned next = tree.child[kRoot];
        while (next < kLeaf) {
            next = tree.child[next + static_cast<unsigned>(bits >> 63)];
            bits <<= 1;
            --count;
        }
        tree.Update(next - kLeaf);
        MakeTop();
        return next - kLeaf;
    }
};

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// The upper six bits of an offset in a code of 3 to 8 bits, told by the first eight bits, then
// the lower six bits: gives the offset and the bits taken.
inline unsigned Offset(uint64_t bits, unsigned& taken) {
    const unsigned first = static_cast<unsigned>(bits >> 56);
    taken = kOffsetCode.length[first] + 6u;
    return kOffsetCode.upper[first] * 64u + (static_cast<unsigned>(bits >> (64 - taken)) & 63u);
}

}  // namespace

void ExpandLzh(Engine& e, int32_t expandedSize) {
    if (expandedSize <= 0) return;
    LzhState* const state = &e.State->Tables<LzhState>(TMethod::Lzh);
    std::memset(state->topLevel, 0, sizeof state->topLevel);
    state->tree.Init();
    state->MakeTop();
    uint8_t* const window = state->window;
    std::memset(window, 0, kPresetZeros);
    std::memset(window + kPresetZeros, kPresetByte, kHistory - kPresetZeros);
    uint8_t* const block = window + kHistory;
    uint8_t* const blockEnd = block + kDestBlockSize;

    // The engine writes its blocks from our buffer while this runs.
    uint8_t* const engineBuffer = e.DestBuffer;
    e.DestBuffer = e.DestPos = block;
    uint8_t* out = block;
    int64_t blockStart = 0;  // output bytes before the block
    auto flush = [&] {
        e.DestPos = out;
        FlushDestBlock(e);
        std::memcpy(window, blockEnd - kHistory, kHistory);
        out = block;
        blockStart += static_cast<int64_t>(kDestBlockSize);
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
    auto refill = [&] {
        bits |= LoadBigEndian64(src) >> count;
        src += (63 - count) >> 3;
        count |= 56;
    };

    for (;;) {
        const int64_t left = expandedSize - (blockStart + (out - block));  // a copy may overrun it
        if (left <= 0) break;
        // Most symbols come where eight bytes of data are at hand and neither the block nor the
        // output's end is within a copy's reach: none of those checks per symbol there.
        const int64_t room = blockEnd - out - static_cast<int64_t>(kMaxLength) + 1;
        if (srcEnd - src >= 8 && room > 0 && phantom == 0) {
            uint8_t* const outStop = out + (left < room ? left : room);
            const uint8_t* const srcStop = srcEnd - 8;
            do {
                refill();
                const unsigned symbol = state->Symbol(bits, count);
                if (symbol < 256) {
                    *out++ = static_cast<uint8_t>(symbol);
                    continue;
                }
                unsigned taken;
                const size_t distance = Offset(bits, taken) + 1u;
                bits <<= taken;
                count -= taken;
                const unsigned length = symbol - 253;
                const uint8_t* from = out - distance;
                if (distance >= 16) {
                    for (unsigned k = 0; k < length; k += 16) std::memcpy(out + k, from + k, 16);
                } else {
                    for (unsigned k = 0; k < length; ++k) out[k] = from[k];
                }
                out += length;
            } while (out < outStop && src <= srcStop);
            continue;
        }
        if (count < kBitsPerSymbol) {
            if (srcEnd - src >= 8)
                refill();
            else
                fillSlowly();
        }
        const unsigned symbol = state->Symbol(bits, count);
        if (symbol < 256) {
            if (count < phantom) ThrowDataEnded();
            if (out == blockEnd) flush();
            *out++ = static_cast<uint8_t>(symbol);
            continue;
        }
        unsigned taken;
        const size_t distance = Offset(bits, taken) + 1u;
        bits <<= taken;
        count -= taken;
        if (count < phantom) ThrowDataEnded();
        const unsigned length = symbol - 253;
        for (unsigned k = 0; k < length; ++k) {
            if (out == blockEnd) flush();
            *out = *(out - distance);
            ++out;
        }
    }
    e.SourcePos = src;
    e.DestPos = out;
    FlushDestRest(e);
    e.DestBuffer = e.DestPos = engineBuffer;
}

}  // namespace codec
