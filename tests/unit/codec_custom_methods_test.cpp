// The two codecs behind the custom method ("ZST": zstd, "LZM": LZMA with the x86 branch
// filter), through the archive reader as the runtime reads them: well-formed members of
// several kinds come back byte for byte, and every damaged, cut or oversized stream ends in
// EDamagedMember (or the checksum's exception) without writing past the declared size. One
// TCodecState serves every member of a table, as in a run.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "archive/ArchiveReader.h"
#include "archive/CodecLimits.h"
#include "builder/ArchiveWriter.h"
#include "builder/Encoders.h"
#include "platform/Stream.h"
#include "tests/unit/CodecTestSupport.h"

namespace {

// Bytes of a real x86-64 program (this test itself), which the branch filter converts.
std::string ProgramBytes() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, 300000);
}

// A Windows program's face in front of x86 code, so that the builder picks the filter.
std::string WindowsProgram() {
    std::string bytes = ProgramBytes();
    std::string head(0x80, '\0');
    head[0] = 'M', head[1] = 'Z', head[0x3C] = 0x40;
    head.replace(0x40, 4, std::string("PE\0\0", 4));
    return head + bytes;
}

struct Outcome {
    std::string output;
    std::string error;  // the exception's class; empty when it expanded
};

Outcome ExpandFirst(const std::string& archive, TCodecState& state) {
    TMemoryStream stream(archive);
    TArchiveReader reader(stream);
    Outcome outcome;
    TMemoryStream dest;
    try {
        reader.CheckHead();
        const std::vector<TArchiveMember> members = reader.List();
        if (members.empty()) throw Exception("no member");
        reader.Expand(members.front(), dest, state);
    } catch (const Exception& e) {
        outcome.error = e.ClassName();
    }
    outcome.output = dest.Data();
    return outcome;
}

std::string Encoded(MemberMethod method, const std::string& data, int level,
                    const std::function<void(EncodedMember&)>& change = {}) {
    ArchiveWriter writer;
    ArchiveMemberSource source;
    source.name = "m";
    source.data = data;
    source.method = method;
    source.level = level;
    EncodedMember& member = writer.Add(source);
    if (change) change(member);
    return writer.Bytes();
}

void SetStored(EncodedMember& m, std::string stored) {
    m.stored = std::move(stored);
    m.header.storedSize = static_cast<int32_t>(m.stored.size());
}

struct Method {
    const char* name;
    MemberMethod method;
    int level;
};
const Method kMethods[] = {
    {"zstd 3", MemberMethod::Zstd, 3},
    {"zstd 19", MemberMethod::Zstd, 19},
    {"lzma 9", MemberMethod::Lzma, 9},
    {"lzma 1", MemberMethod::Lzma, 1},
};

}  // namespace

TEST(CustomMethods, ArchiveNamesTheMethodAndMembersAreOfTheCustomMethod) {
    for (const Method& m : kMethods) {
        const std::string archive = Encoded(m.method, "hello", m.level);
        EXPECT_EQ(archive.substr(5, 3), CustomMethodId(m.method)) << m.name;
        EXPECT_EQ(static_cast<uint8_t>(archive[21 + 16]), 3) << m.name;
        // No handler of the caller's is needed to take the identifier.
        EXPECT_EQ(RecognizeMethod(CustomMethodId(m.method)), 3) << m.name;
    }
    // An archive of the plain custom method still needs one.
    EXPECT_THROW(RecognizeMethod("CUS"), EUnrecognizedCompressionMethod);
    EXPECT_THROW(RecognizeMethod("ZSD"), EUnrecognizedCompressionMethod);
}

TEST(CustomMethods, WellFormedMembersExpandByteForByte) {
    struct Data {
        const char* what;
        std::string bytes;
    };
    const Data data[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"text", MakeData(Kind::Text, 200000)},
        {"random", MakeData(Kind::Random, 100000)},
        {"runs", MakeData(Kind::Runs, 300000)},
        {"zeros past a 64 KB output block", std::string(1 << 20, '\0')},
        {"x86 program", WindowsProgram()},
    };
    TCodecState state;
    for (const Method& m : kMethods)
        for (const Data& d : data) {
            const Outcome outcome = ExpandFirst(Encoded(m.method, d.bytes, m.level), state);
            EXPECT_EQ(outcome.error, "") << m.name << ", " << d.what;
            EXPECT_TRUE(outcome.output == d.bytes) << m.name << ", " << d.what << ": " << outcome.output.size()
                                                   << " bytes for " << d.bytes.size();
        }
}

TEST(CustomMethods, ProgramsGoThroughTheBranchFilterAndShrinkMore) {
    const std::string program = WindowsProgram();
    ASSERT_TRUE(LooksLikeProgram(program));
    EXPECT_FALSE(LooksLikeProgram(MakeData(Kind::Text, 1000)));
    EXPECT_TRUE(LooksLikeProgram(ProgramBytes())) << "an x86-64 ELF file, this test itself";
    EXPECT_FALSE(LooksLikeProgram(std::string("\x7F" "ELF", 4) + std::string(14, '\2') + std::string("\xB7\0", 2)))
        << "an ELF file for another processor (AArch64)";
    const std::string filtered = EncodeLzma(program, 6, true), plain = EncodeLzma(program, 6, false);
    EXPECT_EQ(filtered[0], static_cast<char>(codec::TBranchFilter::X86));
    EXPECT_EQ(plain[0], static_cast<char>(codec::TBranchFilter::None));
    EXPECT_LT(filtered.size(), plain.size());
}

TEST(CustomMethods, DamagedCutAndOversizedStreamsFail) {
    const std::string text = MakeData(Kind::Text, 150000);
    struct Damage {
        const char* what;
        std::function<void(EncodedMember&)> change;
        const char* error;
    };
    const Damage damages[] = {
        {"cut to half", [](EncodedMember& m) { SetStored(m, m.stored.substr(0, m.stored.size() / 2)); }, "EDamagedMember"},
        {"last byte missing", [](EncodedMember& m) { SetStored(m, m.stored.substr(0, m.stored.size() - 1)); },
         "EDamagedMember"},
        {"only the first 3 bytes", [](EncodedMember& m) { SetStored(m, m.stored.substr(0, 3)); }, "EDamagedMember"},
        {"nothing stored", [](EncodedMember& m) { SetStored(m, ""); }, "EDamagedMember"},
        {"a byte flipped in the middle",
         [](EncodedMember& m) { m.stored[m.stored.size() / 2] = static_cast<char>(m.stored[m.stored.size() / 2] ^ 0x55); },
         "EDamagedMember"},
        {"bytes after the stream", [](EncodedMember& m) { SetStored(m, m.stored + "tail"); }, "EDamagedMember"},
        {"declares one byte less", [](EncodedMember& m) { m.header.expandedSize -= 1; }, "EDamagedMember"},
        {"declares one byte more", [](EncodedMember& m) { m.header.expandedSize += 1; }, "EDamagedMember"},
        {"declares 2 GB", [](EncodedMember& m) { m.header.expandedSize = INT32_MAX; }, "EDamagedMember"},
        {"declares nothing", [](EncodedMember& m) { m.header.expandedSize = 0; }, "EDamagedMember"},
        {"bad byte sum", [](EncodedMember& m) { m.header.checksum += 1; }, "EBadChecksum"},
    };
    TCodecState state;
    for (const Method& m : kMethods)
        for (const Damage& d : damages) {
            const std::string archive = Encoded(m.method, text, m.level, d.change);
            const int32_t declared = static_cast<int32_t>(archive_format::GetU32(
                reinterpret_cast<const unsigned char*>(archive.data()) + 21 + 8));
            const Outcome outcome = ExpandFirst(archive, state);
            EXPECT_EQ(outcome.error, d.error) << m.name << ", " << d.what;
            EXPECT_LE(static_cast<int64_t>(outcome.output.size()), std::max(declared, 0)) << m.name << ", " << d.what;
        }
    // The state serves a well-formed member after all that.
    for (const Method& m : kMethods) EXPECT_EQ(ExpandFirst(Encoded(m.method, text, m.level), state).output, text);
}

TEST(CustomMethods, StreamsAskingForMoreMemoryThanAllowedAreRefused) {
    TCodecState state;
    const std::string data = MakeData(Kind::Text, 5000);
    // An LZMA header whose dictionary is past the bound, on a member larger than the bound.
    const std::string lzma = Encoded(MemberMethod::Lzma, data, 6, [](EncodedMember& m) {
        const uint32_t big = codec::kMaxDictionarySize * 2;
        for (int i = 0; i < 4; ++i) m.stored[2 + i] = static_cast<char>(big >> (8 * i));
        m.header.expandedSize = static_cast<int32_t>(codec::kMaxDictionarySize + 1);
    });
    EXPECT_EQ(ExpandFirst(lzma, state).error, "EDamagedMember");
    // The same header on a small member needs only the member's size: it expands.
    const std::string small = Encoded(MemberMethod::Lzma, data, 6, [](EncodedMember& m) {
        const uint32_t big = codec::kMaxDictionarySize * 2;
        for (int i = 0; i < 4; ++i) m.stored[2 + i] = static_cast<char>(big >> (8 * i));
    });
    EXPECT_EQ(ExpandFirst(small, state).output, data);
    // A zstd frame of one raw block "a" that declares a window of 2^(10 + exponent) bytes.
    auto zstdFrame = [](int exponent) {
        return std::string("\x28\xB5\x2F\xFD\x00", 5) + static_cast<char>(exponent << 3) +
               std::string("\x09\x00\x00", 3) + "a";
    };
    auto withFrame = [&](int exponent) {
        return Encoded(MemberMethod::Zstd, "a", 3, [&](EncodedMember& m) { SetStored(m, zstdFrame(exponent)); });
    };
    EXPECT_EQ(ExpandFirst(withFrame(codec::kMaxWindowLog - 10), state).output, "a");
    EXPECT_EQ(ExpandFirst(withFrame(codec::kMaxWindowLog - 9), state).error, "EDamagedMember");
}
