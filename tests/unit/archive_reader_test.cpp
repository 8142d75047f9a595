// The archive reader on its own: listing with offsets and sizes, and one member at a time
// expanded into a stream, for every method and every kind of damage, all through one codec
// state that carries nothing from one member to the next.
#include <gtest/gtest.h>

#include <functional>

#include "archive/ArchiveReader.h"
#include "archive/Methods.h"
#include "builder/ArchiveWriter.h"
#include "platform/Stream.h"

namespace {

// Gives exactly `size` bytes, cutting the last row if needed. The numbers depend on the seed, so
// data from different seeds can't be mistaken for each other, and the unsigned factor keeps the
// multiplication free of signed overflow.
std::string Varied(size_t size, unsigned seed) {
    std::string s;
    for (unsigned i = 0; s.size() < size; ++i) s += "row " + std::to_string((i * 7919u + seed) % 1000) + " of data\n";
    s.resize(size);
    return s;
}

// A key of 0 leaves the member unlocked.
ArchiveMemberSource Source(std::string name, std::string data, MemberMethod method, uint32_t key = 0) {
    ArchiveMemberSource s;
    s.name = std::move(name);
    s.data = std::move(data);
    s.method = method;
    s.key = key;
    return s;
}

TEST(ArchiveReader, ListsOffsetsAndSizesAsTheHeadersChainThem) {
    ArchiveWriter writer;
    writer.Add(Source("a.txt", "abc", MemberMethod::Stored));
    writer.Add(Source("dir\\b.txt", Varied(20000, 1), MemberMethod::Lzh));
    writer.Add(Source("c.bin", std::string(5000, 'c'), MemberMethod::Rle, 9));
    const std::string bytes = writer.Bytes();
    TMemoryStream stream(bytes);
    TArchiveReader reader(stream);
    const std::vector<TArchiveMember> members = reader.List();
    ASSERT_EQ(members.size(), 3u);
    // The expected offsets are computed alongside the list: a.txt has its header at 21 and its
    // data at 21 + 25 + 5 = 51, and with 3 stored bytes the next header is at 54.
    int64_t offset = archive_format::kArchiveHeaderSize;
    for (size_t i = 0; i < members.size(); ++i) {
        const TArchiveMember& m = members[i];
        const EncodedMember& written = writer.Members()[i];
        EXPECT_EQ(m.Name, written.name);
        EXPECT_EQ(m.HeaderOffset, offset);
        EXPECT_EQ(m.DataOffset, offset + archive_format::kMemberHeaderSize + static_cast<int64_t>(m.Name.size()));
        EXPECT_EQ(m.StoredSize, static_cast<int32_t>(written.stored.size()));
        EXPECT_EQ(m.ExpandedSize, written.header.expandedSize);
        EXPECT_EQ(m.Method, written.header.method);
        // Cuts the data out of the raw archive at the listed offset, so a wrong DataOffset shows
        // up even if the sizes are right.
        EXPECT_EQ(bytes.substr(static_cast<size_t>(m.DataOffset), written.stored.size()), written.stored);
        offset = m.DataOffset + m.StoredSize;
    }
    // The last member ends exactly where the archive does; nothing follows it.
    EXPECT_EQ(offset, static_cast<int64_t>(bytes.size()));
    EXPECT_FALSE(members[0].Locked);
    EXPECT_TRUE(members[2].Locked);
    EXPECT_EQ(reader.CheckHead(), static_cast<int>(TMethod::Stored));
    // The head's total is the sum of the expanded sizes, 25003, not of what the members take up in
    // the archive.
    EXPECT_EQ(reader.Head().TotalSize, 3 + 20000 + 5000);
}

// Each case is one archive of a good member and a damaged one, expanded through the same
// state: the damaged one gives its data or raises the named error, and the good one expands
// the same before and after it.
TEST(ArchiveReader, ExpandsEveryMethodAndRefusesEveryDamageWithOneState) {
    using Damage = std::function<void(EncodedMember&)>;
    const Damage none = [](EncodedMember&) {};
    // Flips one bit of the checksum and leaves the data decodable, so only the final comparison
    // can object.
    const Damage badSum = [](EncodedMember& m) { m.header.checksum ^= 0x40; };
    // Leaves the declared stored size alone. The damaged member is the last one, so the stream
    // itself runs out halfway through its data.
    const Damage cutShort = [](EncodedMember& m) { m.stored.resize(m.stored.size() / 2); };
    // The data decode to one byte more than declared; the next damage is the reverse, one byte too
    // few.
    const Damage underDeclared = [](EncodedMember& m) { m.header.expandedSize -= 1; };
    const Damage overDeclared = [](EncodedMember& m) { m.header.expandedSize += 1; };
    // 9 has no row in the method table, as the last test confirms, so no codec can be chosen for
    // it.
    const Damage unknownMethod = [](EncodedMember& m) { m.header.method = 9; };
    struct Case {
        const char* what;
        MemberMethod method;
        Damage damage;
        uint32_t key;         // the reader's key
        uint32_t lockedWith;  // 0: not locked
        const char* error;    // null: expands to its data
    } cases[] = {
        {"stored", MemberMethod::Stored, none, 0, 0, nullptr},
        {"run-length", MemberMethod::Rle, none, 0, 0, nullptr},
        {"LZH", MemberMethod::Lzh, none, 0, 0, nullptr},
        {"stored, bad checksum (not tested)", MemberMethod::Stored, badSum, 0, 0, nullptr},
        {"run-length, bad checksum", MemberMethod::Rle, badSum, 0, 0, "EBadChecksum"},
        {"LZH, bad checksum", MemberMethod::Lzh, badSum, 0, 0, "EBadChecksum"},
        {"stored, cut short", MemberMethod::Stored, cutShort, 0, 0, "EReadError"},
        {"run-length, cut short", MemberMethod::Rle, cutShort, 0, 0, "EDamagedMember"},
        {"LZH, cut short", MemberMethod::Lzh, cutShort, 0, 0, "EDamagedMember"},
        {"run-length, expands past its size", MemberMethod::Rle, underDeclared, 0, 0, "EDamagedMember"},
        {"LZH, expands past its size", MemberMethod::Lzh, underDeclared, 0, 0, "EDamagedMember"},
        {"run-length, ends before its size", MemberMethod::Rle, overDeclared, 0, 0, "EDamagedMember"},
        {"LZH, ends before its size", MemberMethod::Lzh, overDeclared, 0, 0, "EDamagedMember"},
        {"a method without a row", MemberMethod::Stored, unknownMethod, 0, 0, "EBadChecksum"},
        {"locked, no key", MemberMethod::Lzh, none, 0, 31, "EInvalidKey"},
        {"locked, wrong key", MemberMethod::Rle, none, 30, 31, "EInvalidKey"},
        {"locked, right key", MemberMethod::Lzh, none, 31, 31, nullptr},
        {"stored locked, any key", MemberMethod::Stored, none, 5, 31, nullptr},
    };
    // Deliberately outside the loop: whatever a failed member left behind in the state meets the
    // next expansion, which must not notice it.
    TCodecState state;
    unsigned seed = 0;
    for (const Case& c : cases) {
        // Size and content change with each case, from 70000 bytes up to 87000 for the last, so
        // output left over from an earlier case can't pass for the right answer.
        const std::string data = Varied(70000 + 1000 * seed, seed);
        ++seed;
        const std::string good = Varied(3000, seed + 100);
        ArchiveWriter writer;
        writer.Add(Source("good", good, MemberMethod::Lzh));
        // The damaged member goes second, which keeps the good one intact and readable even when
        // the end of the archive is missing.
        c.damage(writer.Add(Source("damaged", data, c.method, c.lockedWith)));
        TMemoryStream stream(writer.Bytes());
        TArchiveReader reader(stream);
        ASSERT_NO_THROW(reader.CheckHead()) << c.what;
        const std::vector<TArchiveMember> members = reader.List();
        // Listing needs just headers and names, so both members appear whatever was done to the
        // second one.
        ASSERT_EQ(members.size(), 2u) << c.what;
        TMemoryStream before;
        EXPECT_EQ(reader.Expand(members[0], before, state), TExpandResult::Done) << c.what;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole data.
        EXPECT_TRUE(before.Data() == good) << c.what;
        TExpandOptions options;
        // Other options keep their defaults, under which a stored member's checksum is not tested;
        // that is why the stored case with a bad checksum expands.
        options.Key = c.key;
        TMemoryStream out;
        try {
            EXPECT_EQ(reader.Expand(members[1], out, state, options), TExpandResult::Done) << c.what;
            // Reached only when nothing was raised, so a case that names an error fails here.
            EXPECT_EQ(c.error, nullptr) << c.what << ": no error";
            if (!c.error) {
                EXPECT_TRUE(out.Data() == data) << c.what;
            }
        } catch (const Exception& e) {
            // Compares the text of the names. "(none)" stands in when no error was expected, so
            // the message shows the surprise exception against it.
            EXPECT_STREQ(e.ClassName(), c.error ? c.error : "(none)") << c.what << ": " << e.Message();
        }
        // The same good member once more, now straight after the damaged one has used the state.
        TMemoryStream again;
        EXPECT_EQ(reader.Expand(members[0], again, state), TExpandResult::Done) << c.what;
        EXPECT_TRUE(again.Data() == good) << c.what;
    }
}

TEST(ArchiveReader, HeaderChecks) {
    // Builds a minimal archive whose header `change` may alter through the writer. Damage the
    // writer doesn't offer, such as a cut or a changed magic, is done on the returned bytes.
    const auto archive = [](const std::function<void(ArchiveWriter&)>& change) {
        ArchiveWriter writer;
        writer.Add(Source("a", "b", MemberMethod::Stored));
        change(writer);
        return writer.Bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"well-formed", archive([](ArchiveWriter&) {}), nullptr},
        {"cut inside the header", archive([](ArchiveWriter&) {}).substr(0, 20), "EInvalidHeader"},
        {"magic changed", [&] { std::string b = archive([](ArchiveWriter&) {}); b[0] ^= 1; return b; }(), "EInvalidHeader"},
        {"another type", archive([](ArchiveWriter& w) { w.SetArchiveType(0); }), "EInvalidHeaderArchiveType"},
        {"unknown identifier", archive([](ArchiveWriter& w) { w.SetCompressId("ZIP"); }), "EUnrecognizedCompressionMethod"},
        {"custom without a handler", archive([](ArchiveWriter& w) { w.SetCompressId("CUS"); }), "EUnrecognizedCompressionMethod"},
    };
    for (const Case& c : cases) {
        // A cut to 20 bytes is one short of the 21-byte header. "CUS" is an identifier the library
        // knows, but no handler is set on this reader, so it is refused like an unknown one.
        TMemoryStream stream(c.bytes);
        TArchiveReader reader(stream);
        try {
            reader.CheckHead();
            EXPECT_EQ(c.error, nullptr) << c.what;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), c.error ? c.error : "(none)") << c.what;
        }
    }
}

// A stop is a result: the member ends where it stands, and nothing is raised.
TEST(ArchiveReader, StopIsAResult) {
    for (MemberMethod method : {MemberMethod::Rle, MemberMethod::Lzh}) {
        const std::string data = Varied(200000, 3);
        TMemoryStream stream(SingleMemberArchive(Source("big", data, method)));
        TArchiveReader reader(stream);
        TExpandOptions options;
        int reports = 0;
        // Lets the first report pass and answers the second with Stop, so the member is under way
        // when it ends.
        options.Events.OnShowProgress = [&](int32_t) { return ++reports == 2 ? TProgressReply::Stop : TProgressReply::Go; };
        TCodecState state;
        TMemoryStream out;
        // The member belongs to the temporary vector from List(), which lives until this whole
        // expression is done, long enough for Expand but not for later use.
        EXPECT_EQ(reader.Expand(reader.List().at(0), out, state, options), TExpandResult::Stopped);
        // No further report may come after the Stop.
        EXPECT_EQ(reports, 2);
        EXPECT_LT(out.Data().size(), data.size());
    }
}

// A stage in front of the codec sees the stored bytes and hands the codec what it makes of
// them: here the stored bytes were XORed with 0x5A before the archive was written.
class TXorStage final : public TStream {
public:
    // Keeps a reference without owning it, so the stored stream must outlive the stage.
    explicit TXorStage(TStream& stored) : stored_(stored) {}
    size_t Read(void* buffer, size_t count) override {
        const size_t n = stored_.Read(buffer, count);
        // XOR with the same value undoes itself: 0x41 becomes 0x1B and then 0x41 again. Only the
        // `n` bytes really read are changed, so a short read leaves the rest of the buffer alone.
        for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(buffer)[i] ^= 0x5A;
        return n;
    }
    // The stage is for reading; a write takes no bytes and says so.
    size_t Write(const void*, size_t) override { return 0; }
    // Passing positions and size straight through is right because XOR keeps each byte at its
    // place and the length unchanged.
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override { return stored_.Seek(offset, origin); }
    int64_t Size() override { return stored_.Size(); }

private:
    TStream& stored_;
};

TEST(ArchiveReader, AStageStandsBetweenTheStoredBytesAndTheCodec) {
    const std::string data = Varied(50000, 4);
    TCodecState state;
    for (MemberMethod method : {MemberMethod::Stored, MemberMethod::Rle, MemberMethod::Lzh}) {
        ArchiveWriter writer;
        // The bytes are changed after encoding, so without the stage the codec would be fed
        // scrambled data.
        for (char& c : writer.Add(Source("x", data, method)).stored) c = static_cast<char>(c ^ 0x5A);
        TMemoryStream stream(writer.Bytes());
        TArchiveReader reader(stream);
        TExpandOptions options;
        const TArchiveMember* seen = nullptr;
        const TStageFunction stage([&](TStream& stored, const TArchiveMember& member) -> std::unique_ptr<TStream> {
            seen = &member;
            return std::make_unique<TXorStage>(stored);
        });
        // The options hold just a pointer, so `stage` has to stay alive until Expand returns.
        options.Stage = &stage;
        const std::vector<TArchiveMember> members = reader.List();
        TMemoryStream out;
        EXPECT_EQ(reader.Expand(members[0], out, state, options), TExpandResult::Done);
        // Compares addresses: the stage function must be given the caller's own member, not a
        // copy, which is why `members` is kept in a variable.
        EXPECT_EQ(seen, &members[0]);
        EXPECT_TRUE(out.Data() == data) << static_cast<int>(method);
    }
}

TEST(ArchiveReader, MethodTableNamesEachMethodOnce) {
    for (TMethod method : {TMethod::Stored, TMethod::Rle, TMethod::Lzh, TMethod::Custom}) {
        const TMethodRow* row = FindMethod(static_cast<uint8_t>(method));
        ASSERT_NE(row, nullptr);
        // Finding the same row by its identifier fails if two rows share one, since the lookup
        // could return just one of them.
        EXPECT_EQ(FindMethodById(row->id), row);
        // The archive header has exactly three bytes for the identifier.
        EXPECT_EQ(std::string(MethodId(method)).size(), 3u);
    }
    EXPECT_EQ(FindMethod(9), nullptr);
    // Identifiers are matched by case: "NON" is the written form, and its lower-case spelling must
    // find nothing.
    EXPECT_EQ(FindMethodById("non"), nullptr);
}

}  // namespace
