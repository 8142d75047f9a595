// Blocks: files compressed as one stream, read member by member with one TCodecState as a run
// reads them. Every file comes back byte for byte whichever files are skipped on the way and
// however the stream is cut among the members' stored data; damage fails a file, never gives
// it other bytes: a stream that fails costs the file where it fails and every file after it,
// and nothing is written past a file's declared size.
#include <gtest/gtest.h>

#include <functional>

#include "archive/BlockReader.h"
#include "archive/CodecLimits.h"
#include "builder/BlockWriter.h"
#include "builder/Encoders.h"
#include "platform/Stream.h"
#include "tests/unit/CodecTestSupport.h"

namespace {

struct Method {
    const char* name;
    MemberMethod method;
    int level;
};
const Method kMethods[] = {
    {"zstd 19", MemberMethod::Zstd, 19},
    {"zstd 3", MemberMethod::Zstd, 3},
    {"lzma 9", MemberMethod::Lzma, 9},
};

// A Windows program's face in front of bytes, so that the LZMA block takes the x86 filter.
std::string Program(size_t size) {
    std::string bytes = MakeData(Kind::Text, size);
    bytes[0] = 'M', bytes[1] = 'Z', bytes[0x3C] = 0x40, bytes[0x3D] = bytes[0x3E] = bytes[0x3F] = 0;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    for (size_t i = 0x100; i + 5 < bytes.size(); i += 37) bytes[i] = static_cast<char>(0xE8);  // calls to convert
    return bytes;
}

std::vector<std::string> Files() {
    return {MakeData(Kind::Text, 70000), "", Program(300000), MakeData(Kind::Random, 50000),
            std::string(200000, '\0'), MakeData(Kind::Runs, 90000)};
}

std::vector<ArchiveMemberSource> Sources(const Method& m, const std::vector<std::string>& files) {
    std::vector<ArchiveMemberSource> sources;
    for (size_t i = 0; i < files.size(); ++i) {
        ArchiveMemberSource source;
        source.name = "<root>\\f" + std::to_string(i);
        source.data = files[i];
        source.method = m.method;
        source.level = m.level;
        sources.push_back(source);
    }
    return sources;
}

// The whole stream, and the members given new shares of it: `cut` gives each member's share
// from the stream's start (the rest to the last).
std::string Stream(ArchiveWriter& writer) {
    std::string stream;
    for (const EncodedMember& m : writer.Members()) stream += m.stored;
    return stream;
}
void Share(ArchiveWriter& writer, const std::string& stream, const std::function<size_t(size_t member)>& cut) {
    size_t at = 0;
    std::vector<EncodedMember>& members = writer.Members();
    for (size_t i = 0; i < members.size(); ++i) {
        const size_t n = i + 1 == members.size() ? stream.size() - at : std::min(cut(i), stream.size() - at);
        members[i].stored = stream.substr(at, n);
        members[i].header.storedSize = static_cast<int32_t>(n);
        at += n;
    }
}

// What became of each member asked for: its bytes, or the exception's class.
struct Result {
    std::vector<std::string> output;
    std::vector<std::string> error;
};

Result Read(const std::string& archive, const std::vector<size_t>& wanted, TCodecState& state) {
    TMemoryStream stream(archive);
    TArchiveReader reader(stream);
    reader.CheckHead();
    TBlockReader block(reader, stream, reader.List(), state);
    Result result;
    for (size_t index : wanted) {
        TMemoryStream dest;
        std::string error;
        try {
            block.Expand(index, dest);
        } catch (const Exception& e) {
            error = e.ClassName();
        }
        result.output.push_back(dest.Data());
        result.error.push_back(error);
    }
    return result;
}

std::vector<size_t> All(size_t count) {
    std::vector<size_t> all;
    for (size_t i = 0; i < count; ++i) all.push_back(i);
    return all;
}

}  // namespace

TEST(Blocks, ArchiveNamesTheBlockAndNoPlainReaderExpandsItsMembers) {
    TCodecState state;
    for (const Method& m : kMethods)
        for (bool sharedNames : {true, false}) {
            const std::string archive = BlockArchive(Sources(m, {"a", "b"}), sharedNames);
            EXPECT_TRUE(IsBlockArchive(archive.substr(5, 3))) << m.name;
            EXPECT_EQ(RecognizeMethod(archive.substr(5, 3)), 3) << m.name;
            TMemoryStream stream(archive);
            TArchiveReader reader(stream);
            TMemoryStream dest;
            EXPECT_THROW(reader.Expand(reader.List().front(), dest, state), EDamagedMember) << m.name;
            EXPECT_EQ(dest.Data(), "") << m.name;
        }
    EXPECT_FALSE(IsBlockArchive("ZST"));
    EXPECT_FALSE(IsBlockArchive("LZM"));
}

TEST(Blocks, EveryFileComesBackWhicheverAreSkippedAndHoweverTheStreamIsCut) {
    const std::vector<std::string> files = Files();
    struct Cut {
        const char* what;
        std::function<size_t(size_t)> share;  // null: as the writer cut it
    };
    const Cut cuts[] = {
        {"as written", nullptr},
        {"all in the first member", [](size_t) { return SIZE_MAX; }},
        {"all in the last member", [](size_t) { return size_t(0); }},
        {"seven bytes a member", [](size_t) { return size_t(7); }},
    };
    const std::vector<std::vector<size_t>> readings = {All(files.size()), {files.size() - 1}, {1, 3, 4}, {2}};
    TCodecState state;  // one for everything, as in a run
    for (const Method& m : kMethods)
        for (const Cut& cut : cuts) {
            // The first blocks, whose names are stored whole, read as ever.
            ArchiveWriter writer = BlockWriter(Sources(m, files), cut.share != nullptr);
            if (cut.share) Share(writer, Stream(writer), cut.share);
            const std::string archive = writer.Bytes();
            for (const std::vector<size_t>& wanted : readings) {
                const Result result = Read(archive, wanted, state);
                for (size_t i = 0; i < wanted.size(); ++i) {
                    EXPECT_EQ(result.error[i], "") << m.name << ", " << cut.what << ", file " << wanted[i];
                    EXPECT_TRUE(result.output[i] == files[wanted[i]]) << m.name << ", " << cut.what << ", file " << wanted[i];
                }
            }
        }
}

// Names stored after what they share with the one before come back as written, and one that
// claims more of it than there is ends the listing there, as any damaged header does.
TEST(Blocks, NamesThatShareTheirBeginningsListAsWritten) {
    const std::string deep = "<root>\\" + std::string(300, 'd') + "\\";
    const std::vector<std::vector<std::string>> cases = {
        {"<root>\\a.txt", "<root>\\a.txt.bak", "<root>\\a", "<root>\\b\\c"},
        {"<root>\\\xC3\xA9t\xC3\xA9.txt", "<root>\\\xC3\xA9\xE2\x82\xAC.txt", "x"},
        {deep + "one", deep + "two", deep + "two"},  // more in common than one byte can say
    };
    for (const std::vector<std::string>& names : cases) {
        std::vector<ArchiveMemberSource> sources = Sources(kMethods[1], std::vector<std::string>(names.size(), "data"));
        for (size_t i = 0; i < names.size(); ++i) sources[i].name = names[i];
        const std::string archive = BlockArchive(sources);
        EXPECT_EQ(archive.substr(5, 3), "ZSN");
        TMemoryStream stream(archive);
        std::vector<std::string> listed;
        for (const TArchiveMember& member : TArchiveReader(stream).List()) listed.push_back(member.Name);
        EXPECT_EQ(listed, names);
    }

    ArchiveWriter writer = BlockWriter(Sources(kMethods[1], {"1", "2", "3"}));  // "<root>\\f0", ...
    writer.Members()[2].name[0] = 10;  // the name before has 9 bytes
    TMemoryStream stream(writer.Bytes());
    const std::vector<TArchiveMember> members = TArchiveReader(stream).List();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].Name, "<root>\\f1");
}

TEST(Blocks, ProgramsTakeTheBranchFilterWhenTheyAreMostOfTheBlock) {
    const std::string program = Program(300000), text = MakeData(Kind::Text, 100000);
    auto filterByte = [](const std::vector<std::string>& files) {
        return BlockWriter(Sources(kMethods[2], files)).Members().front().stored[0];
    };
    EXPECT_EQ(filterByte({program, text}), static_cast<char>(codec::TBranchFilter::X86));
    EXPECT_EQ(filterByte({text, text}), static_cast<char>(codec::TBranchFilter::None));
}

TEST(Blocks, DamageFailsFilesAndNeverGivesOtherBytes) {
    const std::vector<std::string> files = Files();
    struct Damage {
        const char* what;
        std::function<void(ArchiveWriter&)> change;
    };
    auto stream = [](const std::function<void(std::string&)>& edit) {
        return [edit](ArchiveWriter& w) {
            std::string s = Stream(w);
            edit(s);
            Share(w, s, [](size_t) { return SIZE_MAX; });
        };
    };
    const Damage damages[] = {
        {"a byte flipped in the middle", stream([](std::string& s) { s[s.size() / 2] ^= 0x55; })},
        {"cut to half", stream([](std::string& s) { s.resize(s.size() / 2); })},
        {"last byte missing", stream([](std::string& s) { s.pop_back(); })},
        {"bytes after the stream", stream([](std::string& s) { s += "tail"; })},
        {"nothing stored", stream([](std::string& s) { s.clear(); })},
        {"a file declares one byte more", [](ArchiveWriter& w) { w.Members()[2].header.expandedSize += 1; }},
        {"a file declares one byte less", [](ArchiveWriter& w) { w.Members()[2].header.expandedSize -= 1; }},
        {"a file declares 2 GB",
         [](ArchiveWriter& w) {
             w.Members()[3].header.expandedSize = INT32_MAX;
             w.SetTotalSize(1);
         }},
        {"a file declares a negative size", [](ArchiveWriter& w) { w.Members()[3].header.expandedSize = -5; }},
        {"a locked file", [](ArchiveWriter& w) { w.Members()[1].header.lockWord = 1; }},
    };
    TCodecState state;
    for (const Method& m : kMethods)
        for (const Damage& d : damages) {
            ArchiveWriter writer = BlockWriter(Sources(m, files));
            d.change(writer);
            const std::string archive = writer.Bytes();
            const Result result = Read(archive, All(files.size()), state);
            // Every file that comes back is whole; once the stream itself fails, no later file does.
            bool anyFailed = false, streamFailed = false;
            for (size_t i = 0; i < files.size(); ++i) {
                const size_t declared = static_cast<size_t>(std::max(writer.Members()[i].header.expandedSize, 0));
                EXPECT_LE(result.output[i].size(), declared) << m.name << ", " << d.what << ", file " << i;
                if (result.error[i].empty()) {
                    EXPECT_FALSE(streamFailed) << m.name << ", " << d.what << ", file " << i << " after the stream failed";
                    EXPECT_TRUE(result.output[i] == files[i]) << m.name << ", " << d.what << ", file " << i;
                }
                anyFailed = anyFailed || !result.error[i].empty();
                streamFailed = streamFailed || result.error[i] == "EDamagedMember";
            }
            EXPECT_TRUE(anyFailed) << m.name << ", " << d.what << ": every file expanded";
        }
}

TEST(Blocks, AWrongChecksumCostsThatFileAlone) {
    const std::vector<std::string> files = Files();
    TCodecState state;
    for (const Method& m : kMethods) {
        ArchiveWriter writer = BlockWriter(Sources(m, files));
        writer.Members()[2].header.checksum += 1;
        const Result result = Read(writer.Bytes(), All(files.size()), state);
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(result.error[i], i == 2 ? "EBadChecksum" : "") << m.name << ", file " << i;
            if (i != 2) {
                EXPECT_TRUE(result.output[i] == files[i]) << m.name << ", file " << i;
            }
        }
    }
}

TEST(Blocks, FilesAreTakenInTheirOrderOnly) {
    TCodecState state;
    const std::string archive = BlockArchive(Sources(kMethods[0], {"one", "two", "three"}));
    const Result result = Read(archive, {1, 0, 1, 2, 3}, state);
    EXPECT_EQ(result.output[0], "two");
    EXPECT_EQ(result.error[1], "EDamagedMember");
    EXPECT_EQ(result.error[2], "EDamagedMember");
    EXPECT_EQ(result.output[3], "three");
    EXPECT_EQ(result.error[4], "EDamagedMember");
}

TEST(Blocks, AMemberOfAnotherArchiveBetweenTwoFilesOfABlockIsNoticed) {
    // The block's codec tables are the state's: a member expanded meanwhile takes them over, and
    // the block's next file must not be read from what that member left.
    for (const Method& m : kMethods) {
        TCodecState state;
        const std::vector<std::string> files = {MakeData(Kind::Text, 200000), MakeData(Kind::Text, 200000)};
        TMemoryStream stream(BlockArchive(Sources(m, files)));
        TArchiveReader reader(stream);
        TBlockReader block(reader, stream, reader.List(), state);
        TMemoryStream first, second, other;
        block.Expand(0, first);
        TMemoryStream single(SingleMemberArchive(Sources(m, {"x"}).front()));
        TArchiveReader singleReader(single);
        singleReader.Expand(singleReader.List().front(), other, state);
        EXPECT_EQ(other.Data(), "x") << m.name;
        EXPECT_THROW(block.Expand(1, second), EDamagedMember) << m.name;
    }
}
