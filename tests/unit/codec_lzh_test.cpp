#include <gtest/gtest.h>

#include "archive/CodecEngine.h"
#include "builder/Encoders.h"
#include "tests/support/ReferenceLzh.h"
#include "tests/unit/CodecTestSupport.h"

namespace {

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
