#include <gtest/gtest.h>

#include "archive/CodecEngine.h"
#include "builder/Encoders.h"
#include "tests/unit/CodecTestSupport.h"

namespace {

// A plain decoder written straight from the format description, sharing no code with the
// engine: a 16-bit bit buffer, the tree tables, byte-at-a-time copies. `rebuildShift` moves the
// rebuild one symbol earlier or later, to show that the comparison can tell the timing apart.
class ReferenceLzh {
public:
    explicit ReferenceLzh(std::string in, int rebuildShift = 0) : in_(std::move(in)), rebuildAt_(0x8000 + rebuildShift) {}

    std::string Decode(int64_t size) {
        std::string out;
        if (size == 0) return out;
        InitTree();
        uint8_t ring[4096] = {};
        for (int i = 0; i < 4036; ++i) ring[i] = 0x20;
        unsigned r = 4036;
        while (static_cast<int64_t>(out.size()) < size) {
            unsigned c = son_[626];
            while (c < 627) c = son_[c + ReadBits(1)];
            c -= 627;
            Update(c);
            if (c < 256) {
                out += static_cast<char>(c);
                ring[r] = static_cast<uint8_t>(c);
                r = (r + 1) & 4095;
            } else {
                unsigned start = (r - DecodeOffset() - 1) & 4095;
                for (unsigned k = 0; k <= c - 254; ++k) {
                    uint8_t v = ring[(start + k) & 4095];
                    out += static_cast<char>(v);
                    ring[r] = v;
                    r = (r + 1) & 4095;
                }
            }
        }
        return out;
    }

private:
    unsigned ReadBits(unsigned n) {
        if (bitCount_ <= 8) {
            unsigned v = pos_ < in_.size() ? static_cast<uint8_t>(in_[pos_++]) : 0;
            bitBuffer_ = static_cast<uint16_t>(bitBuffer_ | (v << (8 - bitCount_)));
            bitCount_ += 8;
        }
        unsigned result = bitBuffer_ >> (16 - n);
        bitBuffer_ = static_cast<uint16_t>(bitBuffer_ << n);
        bitCount_ -= n;
        return result;
    }

    unsigned DecodeOffset() {
        unsigned b = ReadBits(8), u, length;
        if (b < 0x20) u = 0, length = 3;
        else if (b < 0x50) u = 1 + (b - 0x20) / 16, length = 4;
        else if (b < 0x90) u = 4 + (b - 0x50) / 8, length = 5;
        else if (b < 0xC0) u = 12 + (b - 0x90) / 4, length = 6;
        else if (b < 0xF0) u = 24 + (b - 0xC0) / 2, length = 7;
        else u = 48 + (b - 0xF0), length = 8;
        unsigned e = ReadBits(length - 2);
        return u * 64 + (((b << (length - 2)) + e) % 64);
    }

    void InitTree() {
        for (unsigned s = 0; s < 314; ++s) freq_[s] = 1, son_[s] = static_cast<uint16_t>(s + 627), prnt_[s + 627] = static_cast<uint16_t>(s);
        for (unsigned n = 314, k = 0; n < 627; ++n, k += 2) {
            freq_[n] = static_cast<uint16_t>(freq_[k] + freq_[k + 1]);
            son_[n] = static_cast<uint16_t>(k);
            prnt_[k] = prnt_[k + 1] = static_cast<uint16_t>(n);
        }
        freq_[627] = 0xFFFF;
        prnt_[626] = 0;
    }

    void Rebuild() {
        unsigned j = 0;
        for (unsigned n = 0; n < 627; ++n)
            if (son_[n] >= 627) freq_[j] = static_cast<uint16_t>((freq_[n] + 1) / 2), son_[j] = son_[n], ++j;
        for (unsigned n = 314, k = 0; n < 627; ++n, k += 2) {
            unsigned w = freq_[k] + freq_[k + 1];
            unsigned m = n - 1;
            while (w < freq_[m]) --m;
            ++m;
            for (unsigned i = n; i > m; --i) freq_[i] = freq_[i - 1], son_[i] = son_[i - 1];
            freq_[m] = static_cast<uint16_t>(w);
            son_[m] = static_cast<uint16_t>(k);
        }
        for (unsigned n = 0; n < 627; ++n) {
            unsigned k = son_[n];
            prnt_[k] = static_cast<uint16_t>(n);
            if (k < 627) prnt_[k + 1] = static_cast<uint16_t>(n);
        }
    }

    void Update(unsigned s) {
        if (freq_[626] == rebuildAt_) Rebuild();
        unsigned c = prnt_[s + 627];
        do {
            unsigned w = ++freq_[c];
            if (w > freq_[c + 1]) {
                unsigned l = c + 1;
                while (w > freq_[l + 1]) ++l;
                freq_[c] = freq_[l];
                freq_[l] = static_cast<uint16_t>(w);
                unsigned i = son_[c];
                prnt_[i] = static_cast<uint16_t>(l);
                if (i < 627) prnt_[i + 1] = static_cast<uint16_t>(l);
                unsigned j = son_[l];
                son_[l] = static_cast<uint16_t>(i);
                prnt_[j] = static_cast<uint16_t>(c);
                if (j < 627) prnt_[j + 1] = static_cast<uint16_t>(c);
                son_[c] = static_cast<uint16_t>(j);
                c = l;
            }
            c = prnt_[c];
        } while (c != 0);
    }

    std::string in_;
    unsigned rebuildAt_;
    size_t pos_ = 0;
    uint16_t bitBuffer_ = 0;
    uint8_t bitCount_ = 0;
    uint16_t freq_[628] = {}, son_[627] = {}, prnt_[941] = {};
};

struct LzhCase {
    const char* name;
    std::string stored;
    int32_t expandedSize;
    std::string expanded;
};

TEST(LzhExpand, DecodesTheDocumentedStreams) {
    const LzhCase cases[] = {
        {"one literal", Bytes({0xF6, 0x80}), 1, "a"},
        {"literal and overlapping copy", Bytes({0xF6, 0xC9, 0x00, 0x00}), 10, std::string(10, 'a')},
        {"copy from the preset spaces", Bytes({0x8C, 0x00, 0x00}), 3, "   "},
        {"copy carried out past the size", Bytes({0xF6, 0xC9, 0x00, 0x00}), 5, std::string(10, 'a')},
        {"size zero reads nothing", Bytes({0xF6, 0x80}), 0, ""},
        {"negative size writes nothing", Bytes({0xF6, 0x80}), -4, ""},
    };
    for (const auto& c : cases) {
        CodecResult r = Expand(2, c.stored, c.expandedSize);
        EXPECT_EQ(r.output, c.expanded) << c.name;
        EXPECT_EQ(r.checksum, ByteSumOf(c.expanded)) << c.name;
        EXPECT_EQ(ReferenceLzh(c.stored).Decode(c.expandedSize), c.expanded) << c.name;
    }
    EXPECT_EQ(Expand(2, Bytes({0xF6, 0x80}), 0).sourcePosition, 0);
}

TEST(LzhExpand, MatchesTheReferenceOnArbitraryStreams) {
    // Random bits: literals and copies of every length and offset, damaged data as it comes;
    // long enough for several rebuilds. The output may exceed the size by at most 59 bytes.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::string stored = MakeData(Kind::Random, seed * 40000, seed);
        int32_t size = static_cast<int32_t>(seed * 90000 + seed);
        std::string expected = ReferenceLzh(stored).Decode(size);
        CodecResult r = Expand(2, stored, size);
        ASSERT_EQ(r.output, expected) << seed;
        EXPECT_EQ(r.checksum, ByteSumOf(expected));
        EXPECT_LE(r.output.size(), static_cast<size_t>(size) + 59);
    }
}

TEST(LzhExpand, RebuildsAtTheUpdateAfterTheWeightLimitIsReached) {
    // Mostly literals: about 150000 symbols, four rebuilds.
    std::string data = MakeData(Kind::Random, 100000, 21) + MakeData(Kind::Text, 100000, 22) + MakeData(Kind::Random, 50000, 23);
    int32_t size = static_cast<int32_t>(data.size());
    std::string stored = EncodeLzh(data);
    EXPECT_EQ(ReferenceLzh(stored).Decode(size), data);
    EXPECT_TRUE(ReferenceLzh(stored, -1).Decode(size) != data);
    EXPECT_TRUE(ReferenceLzh(stored, +1).Decode(size) != data);
    EXPECT_TRUE(Expand(2, stored, size).output == data);
}

TEST(LzhRoundTrip, VariedDataAndSizes) {
    const Kind kinds[] = {Kind::Zeros, Kind::Spaces, Kind::Random, Kind::Text, Kind::Escapes, Kind::Runs, Kind::Binary};
    const size_t sizes[] = {0, 1, 2, 3, 60, 61, 4035, 4036, 4037, 4096, 4097, 8192, 8193, 65535, 65536, 65537, 140000};
    for (Kind kind : kinds) {
        for (size_t size : sizes) {
            std::string data = MakeData(kind, size, static_cast<uint32_t>(size) * 3 + 1);
            std::string stored = EncodeLzh(data);
            CodecResult r = Expand(2, stored, static_cast<int32_t>(size), {}, "trailing");
            ASSERT_EQ(r.output, data) << "kind " << static_cast<int>(kind) << " size " << size;
            EXPECT_EQ(r.checksum, ByteSumOf(data));
            EXPECT_EQ(r.sourcePosition, static_cast<int64_t>(stored.size()));  // reads exactly its own bytes
        }
    }
}

TEST(LzhRoundTrip, SeveralMegabytesCompressAndComeBack) {
    std::string data = MakeData(Kind::Text, 2 << 20, 31) + MakeData(Kind::Binary, 1 << 20, 32) +
                       MakeData(Kind::Random, 256 << 10, 33) + std::string(1 << 20, '\0');
    std::string stored = EncodeLzh(data);
    EXPECT_EQ(EncodeLzh(data), stored);  // deterministic
    EXPECT_LT(stored.size(), data.size() / 3);
    CodecResult r = Expand(2, stored, static_cast<int32_t>(data.size()));
    EXPECT_TRUE(r.output == data);
    EXPECT_EQ(r.checksum, ByteSumOf(data));
}

TEST(LzhExpand, DamageShowsInTheChecksum) {
    std::string data = MakeData(Kind::Text, 20000, 41);
    std::string stored = EncodeLzh(data);
    for (size_t at : {size_t{0}, stored.size() / 2, stored.size() - 2}) {
        std::string damaged = stored;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        CodecResult r = Expand(2, damaged, 20000);
        EXPECT_NE(r.checksum, ByteSumOf(data)) << at;
        EXPECT_LE(r.output.size(), 20000u + 59);
    }
}

}  // namespace

namespace {

// Data that end before the declared size is reached are damage: the expander stops at the
// first symbol that would need a bit past the end, and nothing decoded from past it is written.
TEST(LzhExpand, DataThatEndBeforeTheSizeAreDamage) {
    // Two and a half output blocks: whole blocks reach the destination before the damage shows.
    constexpr size_t B = codec::kDestBlockSize;
    const std::string text = MakeData(Kind::Text, 5 * B / 2, 51);
    const std::string stored = EncodeLzh(text);
    struct Case {
        const char* what;
        std::string stored;
        int32_t size;
        bool damaged;
        std::string output;  // what reaches the destination
    } cases[] = {
        {"one literal, its size", Bytes({0xF6, 0x80}), 1, false, "a"},
        {"one literal, one byte more declared", Bytes({0xF6, 0x80}), 2, true, ""},
        {"nothing stored, one byte declared", "", 1, true, ""},
        {"nothing stored, nothing declared", "", 0, false, ""},
        {"a copy to its size", Bytes({0xF6, 0xC9, 0x00, 0x00}), 10, false, std::string(10, 'a')},
        {"well-formed data cut in half", stored.substr(0, stored.size() / 2), static_cast<int32_t>(5 * B / 2), true, text.substr(0, B)},
        {"well-formed data, size one more", stored, static_cast<int32_t>(5 * B / 2 + 1), true, text.substr(0, 2 * B)},
    };
    for (const Case& c : cases) {
        CodecResult r = Expand(2, c.stored, c.size);
        EXPECT_EQ(r.damaged, c.damaged) << c.what;
        EXPECT_EQ(r.output, c.output) << c.what;
    }
}

TEST(LzhExpand, OutputIsBoundedByTheInputWhateverTheDeclaredSize) {
    // 64 bytes declaring 200 MB: each symbol takes at least one stored bit and gives at most
    // 60 bytes, so at most 30720 bytes can come out before the data end.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::string stored = MakeData(Kind::Random, 64, seed);
        CodecResult r = Expand(2, stored, 200 << 20);
        EXPECT_TRUE(r.damaged) << seed;
        EXPECT_LE(r.output.size(), 64u * 8 * 60) << seed;
        EXPECT_EQ(r.sourcePosition, 64) << seed;
    }
}

TEST(LzhExpand, HeldToItsSizeACopyPastTheSizeIsDamage) {
    // The copy that a plain expansion carries out in full runs past the member's size.
    CodecResult plain = Expand(2, Bytes({0xF6, 0xC9, 0x00, 0x00}), 5);
    EXPECT_FALSE(plain.damaged);
    EXPECT_EQ(plain.output.size(), 10u);
    CodecResult held = Expand(2, Bytes({0xF6, 0xC9, 0x00, 0x00}), 5, {}, {}, true);
    EXPECT_TRUE(held.damaged);
    EXPECT_EQ(held.output, "");
}

}  // namespace
