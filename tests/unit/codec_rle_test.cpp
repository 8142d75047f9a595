#include <gtest/gtest.h>

#include "builder/Encoders.h"
#include "tests/unit/CodecTestSupport.h"

namespace {

struct RleCase {
    const char* name;
    std::string stored;
    std::string expanded;
};

TEST(RleExpand, DecodesEveryKindOfCode) {
    const RleCase cases[] = {
        {"run after literal", Bytes({0x41, 0x94, 0x05, 0x42}), Bytes({0x41, 0x41, 0x41, 0x41, 0x41, 0x42})},
        {"escaped escape", Bytes({0x94, 0x00}), Bytes({0x94})},
        {"run of length one adds nothing", Bytes({0x41, 0x94, 0x01}), Bytes({0x41})},
        {"run at start repeats zero", Bytes({0x94, 0x03}), Bytes({0x00, 0x00})},
        {"after a run the escape is repeated", Bytes({0x41, 0x94, 0x03, 0x94, 0x03}), Bytes({0x41, 0x41, 0x41, 0x94, 0x94})},
        {"after an escaped escape too", Bytes({0x94, 0x00, 0x94, 0x02}), Bytes({0x94, 0x94})},
        {"lone escape at the end", Bytes({0x41, 0x94}), Bytes({0x41, 0x94})},
        {"longest run", Bytes({0x07, 0x94, 0xFF}), std::string(255, '\x07')},
        {"nothing stored", "", ""},
    };
    for (const auto& c : cases) {
        CodecResult r = Expand(1, c.stored, 12345, {}, "tail");
        EXPECT_EQ(r.output, c.expanded) << c.name;
        EXPECT_EQ(r.checksum, ByteSumOf(c.expanded)) << c.name;
        EXPECT_EQ(r.sourcePosition, static_cast<int64_t>(c.stored.size())) << c.name;
    }
}

TEST(RleExpand, CodeSplitAcrossRefillsStillDecodes) {
    // The escape is the last byte of the first 8192-byte refill, its count the first of the next.
    std::string stored(8191, 'x');
    stored += Bytes({0x94, 0x04});
    CodecResult r = Expand(1, stored, 0);
    EXPECT_EQ(r.output, std::string(8194, 'x'));
}

TEST(RleEncode, WritesTheWellFormedShape) {
    const RleCase cases[] = {
        {"single", "A", "A"},
        {"pair stays literal", "AA", "AA"},
        {"run of three", "AAA", Bytes({0x41, 0x94, 3})},
        {"run of 255", std::string(255, 'A'), Bytes({0x41, 0x94, 255})},
        {"256 goes on with a literal", std::string(256, 'A'), Bytes({0x41, 0x94, 255, 0x41})},
        {"257", std::string(257, 'A'), Bytes({0x41, 0x94, 255, 0x41, 0x41})},
        {"258", std::string(258, 'A'), Bytes({0x41, 0x94, 255, 0x41, 0x94, 3})},
        {"escapes never form runs", Bytes({0x94, 0x94, 0x94}), Bytes({0x94, 0, 0x94, 0, 0x94, 0})},
        {"run of zeros", std::string(4, '\0'), Bytes({0, 0x94, 4})},
        {"mixed", "abbbbc", Bytes({'a', 'b', 0x94, 4, 'c'})},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeRle(c.stored), c.expanded) << c.name;
}

TEST(RleRoundTrip, VariedDataAndSizes) {
    const Kind kinds[] = {Kind::Zeros, Kind::Random, Kind::Text, Kind::Escapes, Kind::Runs, Kind::Binary};
    const size_t sizes[] = {0, 1, 2, 3, 255, 256, 4035, 4036, 4096, 8192, 8193, 100000};
    for (Kind kind : kinds) {
        for (size_t size : sizes) {
            std::string data = MakeData(kind, size, static_cast<uint32_t>(size) + 7);
            std::string stored = EncodeRle(data);
            CodecResult r = Expand(1, stored, static_cast<int32_t>(size), {}, Bytes({0x94, 0x09}));
            ASSERT_EQ(r.output, data) << "kind " << static_cast<int>(kind) << " size " << size;
            EXPECT_EQ(r.checksum, ByteSumOf(data));
            EXPECT_EQ(r.sourcePosition, static_cast<int64_t>(stored.size()));
        }
    }
}

TEST(RleRoundTrip, SeveralMegabytes) {
    std::string data = MakeData(Kind::Runs, 3 << 20, 99) + MakeData(Kind::Text, 2 << 20, 98);
    std::string stored = EncodeRle(data);
    EXPECT_LT(stored.size(), data.size());
    CodecResult r = Expand(1, stored, static_cast<int32_t>(data.size()));
    EXPECT_TRUE(r.output == data);
    EXPECT_EQ(r.checksum, ByteSumOf(data));
}

}  // namespace

namespace {

// Held to its declared size, a member never writes past it, and any other length is damage.
TEST(RleExpand, HeldToTheDeclaredSize) {
    const std::string runs = std::string(1 << 20, 'r');  // about 4 KB stored
    struct Case {
        const char* what;
        std::string stored;
        int32_t declared;
        bool damaged;
        size_t written;  // bytes that reached the destination
    } cases[] = {
        {"exact", Bytes({0x41, 0x94, 0x05, 0x42}), 6, false, 6},
        {"one byte less declared", Bytes({0x41, 0x94, 0x05, 0x42}), 5, true, 0},
        {"one byte more declared", Bytes({0x41, 0x94, 0x05, 0x42}), 7, true, 6},
        {"negative declared", Bytes({0x41}), -1, true, 0},
        {"nothing stored, nothing declared", "", 0, false, 0},
        {"a megabyte of runs declared as 100000 bytes", EncodeRle(runs), 100000, true, 65536},  // its whole 64 KB blocks
        {"a megabyte of runs, its size", EncodeRle(runs), 1 << 20, false, 1 << 20},
    };
    for (const Case& c : cases) {
        CodecResult r = Expand(1, c.stored, c.declared, {}, "tail", true);
        EXPECT_EQ(r.damaged, c.damaged) << c.what;
        EXPECT_EQ(r.output.size(), c.written) << c.what;
        EXPECT_LE(static_cast<int64_t>(r.output.size()), std::max(c.declared, 0)) << c.what;
        if (!c.damaged) {
            EXPECT_EQ(r.sourcePosition, static_cast<int64_t>(c.stored.size())) << c.what;
        }
    }
}

}  // namespace
