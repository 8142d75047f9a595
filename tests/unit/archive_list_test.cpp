// Listing: member information, and where damaged archives end the member list.
#include <gtest/gtest.h>

#include "extraction/Archive.h"
#include "builder/ArchiveWriter.h"
#include "platform/Stream.h"

namespace {

// The smallest useful archive, byte by byte: one stored member a.txt holding "abc".
std::string SmallestArchive() {
    // The lengths are passed explicitly because the pieces contain zero bytes, at which a
    // std::string built from a bare literal would stop. 5 + 3 + 5 + 8 gives the 21 bytes of the
    // archive header.
    std::string b = std::string("\x53\x50\x49\x53\x1A", 5) + "NON" + std::string("\x03\0\0\0\x01", 5) +
                    std::string(8, '\0');
    // The 25 bytes of the member header, numbers stored low byte first: name length 5, date
    // 0x27654321, attributes 0x20, both sizes 3, method 0. The checksum 0x126 is 294, the byte sum
    // 97 + 98 + 99 of "abc".
    b += std::string("\x05\0", 2) + std::string("\x21\x43\x65\x27", 4) + std::string("\x20\0", 2) +
         std::string("\x03\0\0\0\x03\0\0\0", 8) + std::string(1, '\0') + std::string("\x26\x01\0\0", 4) +
         std::string(4, '\0');
    return b + "a.txt" + "abc";
}

// Takes the list by value and returns it, so a caller can pass entries in and see that listing
// appends to them.
TStringList List(const std::string& bytes, TStringList list = {}) {
    TMemoryStream stream(bytes);
    TArchive().ListArchiveStream(stream, list);
    return list;
}

// The cast is unchecked: `i` must be an entry that listing added, not one put in by the caller
// such as "kept".
const TArchiveMemberInfo& Info(const TStringList& list, int i) {
    return *static_cast<const TArchiveMemberInfo*>(list.Objects(i));
}

}  // namespace

TEST(ArchiveList, SmallestArchiveGivesOneMemberAfterExistingEntries) {
    const std::string bytes = SmallestArchive();
    // 21 for the archive header, 25 for the member header, 5 for the name and 3 for the data.
    ASSERT_EQ(bytes.size(), 54u);
    TStringList list;
    list.Add("kept");
    list = List(bytes, std::move(list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[1], "a.txt");
    const TArchiveMemberInfo& info = Info(list, 1);
    EXPECT_EQ(info.FileDate, 0x27654321);
    EXPECT_EQ(info.Attributes, 0x20);
    EXPECT_EQ(info.ExpandedSize, 3);
    EXPECT_EQ(info.StoredSize, 3);
    EXPECT_EQ(info.Method, 0);
    EXPECT_EQ(info.Checksum, 294u);
    EXPECT_EQ(info.HeaderOffset, 21);
    EXPECT_FALSE(info.Locked);
}

// Ties the writer to the hand-made bytes, so the tests that build their archives with it rest on a
// layout checked independently.
TEST(ArchiveList, WriterProducesTheSameBytes) {
    ArchiveWriter writer;
    writer.Add({"a.txt", "abc", 0x27654321, 0x20, MemberMethod::Stored, 0});
    EXPECT_EQ(writer.Bytes(), SmallestArchive());
}

TEST(ArchiveList, OffsetsLockAndNoHeaderTests) {
    ArchiveWriter writer;
    writer.Add({"one", "11111", 0, 0x21, MemberMethod::Stored, 0});
    // The last field is the key. A nonzero one locks the member and is added to its checksum: "2"
    // is 0x32, so 50 + 77 gives 127.
    writer.Add({"dir\\two", "2", 0, 0x20, MemberMethod::Stored, 77});
    writer.SetCompressId("XYZ");  // listing does not look at the identifier
    writer.SetArchiveType(9);
    std::string bytes = writer.Bytes();
    bytes[0] = 'Q';  // nor at the magic
    TStringList list = List(bytes);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(Info(list, 0).HeaderOffset, 21);
    // The second header follows the first member's header, its 3-byte name and its 5 data bytes,
    // at offset 54.
    EXPECT_EQ(Info(list, 1).HeaderOffset, 21 + 25 + 3 + 5);
    EXPECT_EQ(list[1], "dir\\two");
    EXPECT_TRUE(Info(list, 1).Locked);
    EXPECT_EQ(Info(list, 1).Checksum, 0x32u + 77u);
}

// Damaged archives: how many members are listed, never more than the stream can hold.
TEST(ArchiveList, DamagedArchivesEndTheMemberList) {
    // `change` gets all members after encoding, so it can falsify a header without moving any
    // bytes. Undamaged, the first header is at 21, its name at 46 and its data at 51; the second
    // header is at 81 and the archive ends at 114.
    auto twoMembers = [](auto change) {
        ArchiveWriter writer;
        writer.Add({"first", std::string(30, 'x')});
        writer.Add({"second", "yy"});
        change(writer.Members());
        return writer.Bytes();
    };
    const std::string good = twoMembers([](auto&) {});
    struct Case {
        const char* what;
        std::string bytes;
        int listed;
    } cases[] = {
        {"fewer than 46 bytes", good.substr(0, 45), 0},
        {"46 bytes: header and one member header, no name", good.substr(0, 46), 0},
        {"cut inside the first name", good.substr(0, 48), 0},
        {"cut inside the first data", good.substr(0, 60), 1},
        {"cut inside the second header", good.substr(0, 21 + 25 + 5 + 30 + 10), 1},
        {"whole", good, 2},
        {"negative name length", twoMembers([](auto& m) { m[1].header.nameLength = -6; }), 1},
        {"negative stored size", twoMembers([](auto& m) { m[0].header.storedSize = -40; }), 0},
        {"name length beyond the end", twoMembers([](auto& m) { m[1].header.nameLength = 32767; }), 1},
        {"stored size beyond the end", twoMembers([](auto& m) { m[0].header.storedSize = 0x7FFFFFFF; }), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List(c.bytes).Count(), c.listed) << c.what;
    }
}
