// Method 2 encoder: lazy LZSS parsing over hash chains, symbols coded with the same adaptive
// tree the expander keeps, offsets with the fixed prefix code.
#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/LzhTree.h"
#include "builder/Encoders.h"

using namespace lzh;

namespace {

class BitWriter {
public:
    explicit BitWriter(size_t expected) { out_.reserve(expected); }
    void Put(uint32_t value, unsigned count) {  // count <= 32, most significant bit first
        // At most 7 bits wait between calls, so 32 more fit easily in the 64-bit store. Bits
        // already written stay above the waiting ones and are cut off by the cast to char.
        pending_ = (pending_ << count) | value;
        pendingCount_ += count;
        while (pendingCount_ >= 8) {
            pendingCount_ -= 8;
            out_ += static_cast<char>(pending_ >> pendingCount_);
        }
    }
    std::string Finish() {
        // The last byte is filled with zero bits on the right: waiting bits 101 become 10100000.
        // The buffer is moved out, so the writer is spent afterwards.
        if (pendingCount_ != 0) out_ += static_cast<char>(pending_ << (8 - pendingCount_));
        return std::move(out_);
    }

private:
    std::string out_;
    uint64_t pending_ = 0;
    unsigned pendingCount_ = 0;
};

class SymbolCoder {
public:
    explicit SymbolCoder(BitWriter& bits) : bits_(bits) { tree_.Init(); }

    void Put(unsigned symbol) {
        // The path from the leaf up; an odd node is the second child of its parent.
        uint64_t code = 0;
        unsigned length = 0;
        // The walk meets the code's last bit first and puts it lowest, so the branch next to the
        // root ends up highest and is written first, as a decoder descending from the root needs
        // it.
        for (unsigned c = tree_.parent[kLeaf + symbol]; c != kRoot; c = tree_.parent[c]) code |= uint64_t{c & 1u} << length++;
        // A very uneven tree can give codes longer than the 32 bits one write takes; the upper
        // part then goes first.
        if (length > 32) {
            bits_.Put(static_cast<uint32_t>(code >> 32), length - 32);
            length = 32;
        }
        bits_.Put(static_cast<uint32_t>(code), length);
        // The tree changes after the symbol is written, because the expander can update its own
        // tree only once it has decoded the symbol. Any other order would set the two trees apart.
        tree_.Update(symbol);
    }
    void PutLiteral(uint8_t byte) { Put(byte); }
    void PutCopy(unsigned length, unsigned distance) {
        // Copy lengths follow the 256 byte values in the same alphabet: length 3 becomes symbol
        // 256.
        Put(253 + length);
        unsigned offset = distance - 1;
        // The upper part of the offset takes a prefix code and the low six bits go plain. Distance
        // 200 is offset 199, which splits into 3 and 7.
        unsigned upper = offset >> 6;
        bits_.Put(kOffsetCode.code[upper], kOffsetCode.codeLength[upper]);
        bits_.Put(offset & 63u, 6);
    }

private:
    BitWriter& bits_;
    Tree tree_;
};

// Positions index `text`: the preset spaces, then the data, then two bytes of hash padding.
class MatchFinder {
public:
    struct Match {
        unsigned length = 0;
        unsigned distance = 0;
    };

    MatchFinder(const std::vector<uint8_t>& text, size_t end) : text_(text), end_(end) {
        head_.assign(kHashSize, -1);
        prev_.assign(kWindowSize, -1);
    }

    void Insert(size_t pos) {
        uint32_t h = Hash(pos);
        // `prev_` is a ring with one slot per window position, so inserting a position overwrites
        // the one a full window earlier. Find for a position must therefore run before its Insert,
        // or it would lose the oldest candidate and meet the position itself at distance 0.
        prev_[pos & kWindowMask] = head_[h];
        head_[h] = static_cast<int32_t>(pos);
    }

    Match Find(size_t pos) const {
        Match best;
        size_t limit = std::min<size_t>(kMaxLength, end_ - pos);
        if (limit < kMinLength) return best;
        const uint8_t* here = text_.data() + pos;
        int64_t oldest = static_cast<int64_t>(pos) - kWindowSize;
        unsigned chain = kMaxChain;
        for (int32_t cand = head_[Hash(pos)]; cand >= 0 && cand >= oldest && chain-- != 0;
             cand = prev_[static_cast<size_t>(cand) & kWindowMask]) {
            const uint8_t* there = text_.data() + cand;
            // A candidate can beat the best so far only if it also agrees at the byte just past
            // that length, so most are dropped after one comparison. The index stays in range
            // because a match that reaches the limit ends the loop.
            if (there[best.length] != here[best.length] || there[0] != here[0]) continue;
            unsigned length = 0;
            while (length < limit && there[length] == here[length]) ++length;
            // Candidates come newest first, and a tie does not replace the best, so the nearest of
            // equal matches wins.
            if (length > best.length) {
                best.length = length;
                best.distance = static_cast<unsigned>(pos - static_cast<size_t>(cand));
                if (length == limit) break;
            }
        }
        if (best.length < kMinLength) best.length = 0;
        return best;
    }

private:
    static constexpr unsigned kHashBits = 14;
    static constexpr size_t kHashSize = size_t{1} << kHashBits;
    static constexpr unsigned kMaxChain = 256;

    uint32_t Hash(size_t pos) const {
        const uint8_t* p = text_.data() + pos;
        uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const std::vector<uint8_t>& text_;
    size_t end_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
};

}  // namespace

std::string EncodeLzh(std::string_view data) {
    // The expander starts with a window of spaces and writes the first byte at kPresetEnd.
    std::vector<uint8_t> text(kPresetEnd + data.size() + 2, 0);
    std::memset(text.data(), kPresetByte, kPresetEnd);
    std::copy(data.begin(), data.end(), text.begin() + kPresetEnd);
    const size_t end = kPresetEnd + data.size();

    BitWriter bits(data.size() / 2 + 16);
    SymbolCoder coder(bits);
    MatchFinder finder(text, end);
    // The preset positions go in first, so data that begin with spaces can already be coded as a
    // copy from the window.
    for (size_t pos = 0; pos < kPresetEnd; ++pos) finder.Insert(pos);

    size_t pos = kPresetEnd;
    if (pos == end) return bits.Finish();
    MatchFinder::Match current = finder.Find(pos);
    finder.Insert(pos);
    for (;;) {
        if (current.length != 0 && pos + 1 < end) {
            // Lazy step: a longer match one byte on is worth a literal first.
            MatchFinder::Match next = finder.Find(pos + 1);
            if (next.length > current.length) {
                coder.PutLiteral(text[pos]);
                ++pos;
                // Position `pos` now has its match from the lazy step and is inserted here, so the
                // next round starts in the same state as after the Find and Insert at the loop's
                // end.
                finder.Insert(pos);
                current = next;
                continue;
            }
        }
        if (current.length != 0) {
            coder.PutCopy(current.length, current.distance);
            // Starts at 1 because the first position of the match was inserted when it was
            // searched. The rest must go in too, or later matches could not begin inside this
            // copy.
            for (size_t i = 1; i < current.length; ++i) finder.Insert(pos + i);
            pos += current.length;
        } else {
            coder.PutLiteral(text[pos]);
            ++pos;
        }
        if (pos >= end) break;
        current = finder.Find(pos);
        finder.Insert(pos);
    }
    return bits.Finish();
}
