#include <gtest/gtest.h>

#include "archive/CodecEngine.h"
#include "builder/Encoders.h"
#include "tests/unit/CodecTestSupport.h"

namespace {

struct Recorded {
    EventLog log;
    std::string output;
    uint32_t checksum = 0;
    bool damaged = false;  // ended in EDamagedMember
};

// Expands through recording streams; `stopAt` (1-based) makes that progress report ask to stop.
Recorded Record(int method, const std::string& stored, int32_t storedSize, int32_t expandedSize, int stopAt = 0,
           size_t sourceDelivers = SIZE_MAX) {
    Recorded run;
    RecordingStream source(run.log, stored, sourceDelivers), dest(run.log);
    int reports = 0;
    TShowProgressEvent onProgress = [&](int32_t percentageDone) {
        run.log.events.push_back("P" + std::to_string(percentageDone));
        return ++reports == stopAt ? TProgressReply::Stop : TProgressReply::Go;
    };
    // Pauses show in the log as "Y": where a caller would yield.
    TCodecEvents events(onProgress, [&] { run.log.events.push_back("Y"); });
    try {
        RunCodec(events, dest, source, storedSize, expandedSize, method, run.checksum);
    } catch (const EDamagedMember&) {
        run.damaged = true;
    }
    run.output = dest.Data();
    return run;
}

using Events = std::vector<std::string>;

TEST(CodecEngine, ProgressOncePerRefillThatDeliversBytes) {
    struct Case {
        int32_t storedSize;
        Events reports;
    } cases[] = {
        {20000, {"P40", "P81", "P100"}},
        {8192, {"P100"}},
        {8193, {"P99", "P100"}},
        {1, {"P100"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        std::string stored(static_cast<size_t>(c.storedSize), 'a');
        Recorded run = Record(1, stored, c.storedSize, 0);
        EXPECT_EQ(run.log.Only('P'), c.reports) << c.storedSize;
        EXPECT_EQ(run.output, stored) << c.storedSize;
    }
}

TEST(CodecEngine, ReportsBeforeExpandingAndYieldsAfterEachRefill) {
    // Literals only, fewer than a block of output: written once, at the end.
    Recorded run = Record(1, std::string(20000, 'a'), 20000, 0);
    EXPECT_EQ(run.log.events, (Events{"R8192", "P40", "Y", "R8192", "P81", "Y", "R3616", "P100", "Y", "W20000"}));
}

TEST(CodecEngine, RefillThatDeliversNothingNeitherReportsNorYields) {
    Recorded run = Record(1, "", 10, 0, 0, 0);
    EXPECT_EQ(run.log.events, Events{"R10"});
}

TEST(CodecEngine, FullBlockIsWrittenOnceMoreIsDue) {
    constexpr size_t B = codec::kDestBlockSize;
    const std::string block = "W" + std::to_string(B);
    struct Case {
        size_t outputSize;
        Events writes;
    } cases[] = {{B - 1, {"W" + std::to_string(B - 1)}}, {B, {block}}, {B + 1, {block, "W1"}}, {2 * B, {block, block}}, {0, {}}};
    for (const auto& c : cases) {
        // A run code makes the output longer than the stored data, so the whole stream is one refill.
        std::string data(c.outputSize, 'z');
        Recorded rle = Record(1, EncodeRle(data), static_cast<int32_t>(EncodeRle(data).size()), 0);
        EXPECT_EQ(rle.log.Only('W'), c.writes) << "RLE " << c.outputSize;
        std::string lzh = EncodeLzh(data);
        Recorded run = Record(2, lzh, static_cast<int32_t>(lzh.size()), static_cast<int32_t>(c.outputSize));
        EXPECT_EQ(run.log.Only('W'), c.writes) << "LZH " << c.outputSize;
        EXPECT_EQ(run.output, data);
        EXPECT_EQ(run.checksum, ByteSumOf(data));
    }
}

TEST(CodecEngine, NegativeStoredSizeReadsNothing) {
    for (int method : {1, 2}) {
        Recorded run = Record(method, "abc", -5, 1);
        EXPECT_EQ(run.log.Only('R'), Events{}) << method;
        EXPECT_EQ(run.log.Only('P'), Events{}) << method;
    }
}

TEST(CodecEngine, OtherMethodsExpandNothing) {
    for (int method : {0, 3, 7, -1}) {
        Recorded run = Record(method, "abc", 3, 3);
        EXPECT_EQ(run.log.events, Events{}) << method;
        EXPECT_EQ(run.checksum, 0u) << method;
    }
}

TEST(CodecEngine, SourceShorterThanStoredSizeEndsRleEarly) {
    Recorded run = Record(1, std::string(100, 'q'), 20000, 0, 0, 100);
    EXPECT_EQ(run.output, std::string(100, 'q'));
    EXPECT_EQ(run.checksum, ByteSumOf(run.output));
    EXPECT_EQ(run.log.Only('P'), Events{"P0"});  // 100 of 20000 bytes received
}

TEST(CodecEngine, NegativeProgressStopsRleWhereItStands) {
    std::string stored(20000, 'a');
    EXPECT_EQ(Record(1, stored, 20000, 0, 1).output, "");
    Recorded second = Record(1, stored, 20000, 0, 2);
    EXPECT_EQ(second.output, std::string(8192, 'a'));
    EXPECT_EQ(second.log.Only('P'), (Events{"P40", "P81"}));
}

TEST(CodecEngine, NegativeProgressTurnsTheRestOfTheLzhBufferIntoZeroBits) {
    std::string data = MakeData(Kind::Text, 3000, 5);
    std::string stored = EncodeLzh(data);
    ASSERT_LT(stored.size(), 8192u);
    Recorded stopped = Record(2, stored, static_cast<int32_t>(stored.size()), 3000, 1);
    CodecResult zeros = Expand(2, std::string(stored.size(), '\0'), 3000);
    EXPECT_EQ(stopped.output, zeros.output);
    EXPECT_EQ(stopped.checksum, zeros.checksum);
    EXPECT_GE(stopped.output.size(), 3000u);
}

class RefusingStream : public TMemoryStream {
public:
    size_t Write(const void*, size_t) override { return 0; }
};

TEST(CodecEngine, WriteErrorPassesOutAndTheEngineStaysUsable) {
    for (int method : {1, 2}) {
        std::string data = MakeData(Kind::Text, 50000, 3);
        std::string stored = method == 1 ? EncodeRle(data) : EncodeLzh(data);
        TMemoryStream source(stored);
        RefusingStream dest;
        uint32_t checksum = 0;
        EXPECT_THROW(RunCodec({}, dest, source, static_cast<int32_t>(stored.size()), 50000, method, checksum), EWriteError);
        CodecResult r = Expand(method, stored, 50000);
        EXPECT_EQ(r.output, data) << method;
    }
}

TEST(CodecEngine, LongMemberReportsRisingPercentagesToTheEnd) {
    std::string data = MakeData(Kind::Random, 30 << 20, 11);
    int previous = -1, count = 0;
    bool rising = true;
    CodecResult r = Expand(1, data, 0, [&](int32_t p) {
        rising = rising && p >= previous && p >= 0 && p <= 100;
        previous = p;
        ++count;
        return TProgressReply::Go;
    });
    EXPECT_TRUE(rising);
    EXPECT_EQ(previous, 100);
    EXPECT_EQ(count, (30 << 20) / 8192);
    EXPECT_EQ(r.checksum, ByteSumOf(r.output));
    EXPECT_EQ(r.sourcePosition, static_cast<int64_t>(data.size()));
}

}  // namespace
