// Speed of the two expanders and their encoders on one corpus file (scripts/make-corpus).
// The corpus path comes from TS_CODEC_CORPUS; with TS_CODEC_LH1_OUT set, the LZH stream is
// also written there as a "-lh1-" archive so that scripts/bench can time another decoder on it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/Codec.h"
#include "builder/Encoders.h"
#include "extraction/ExtractionRun.h"
#include "extraction/SectionStream.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "tests/unit/LhaWrap.h"

namespace {

class NullStream : public TStream {
public:
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void*, size_t count) override { return count; }
    int64_t Seek(int64_t, os::SeekOrigin) override { return 0; }
};

// Reads a string that outlives it, so that no copy of the stored data is timed.
class ViewStream : public TStream {
public:
    explicit ViewStream(std::string_view data) : data_(data) {}
    size_t Read(void* buffer, size_t count) override {
        size_t n = std::min(count, data_.size() - position_);
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return n;
    }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, os::SeekOrigin) override { return static_cast<int64_t>(position_ = static_cast<size_t>(offset)); }

private:
    std::string_view data_;
    size_t position_ = 0;
};

struct Corpus {
    std::string data, lzh, rle;
};

const Corpus& TheCorpus() {
    static Corpus corpus = [] {
        Corpus c;
        const char* path = std::getenv("TS_CODEC_CORPUS");
        std::ifstream in(path ? path : "", std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "set TS_CODEC_CORPUS to a corpus file (scripts/make-corpus makes one)\n");
            std::exit(2);
        }
        c.data.assign(std::istreambuf_iterator<char>(in), {});
        c.lzh = EncodeLzh(c.data);
        c.rle = EncodeRle(c.data);
        if (const char* out = std::getenv("TS_CODEC_LH1_OUT"))
            std::ofstream(out, std::ios::binary) << lha::WrapLh1(c.lzh, c.data, "corpus.bin");
        return c;
    }();
    return corpus;
}

// How the expansion gives way to the rest of the system while it runs.
enum class Yields {
    None,      // the codec's own speed
    PerBlock,  // a yield at every pause point (after each refill, before each block write)
    AsRun,     // as the extraction run reads a section: a clock check at every read, and a
               // yield standing in for the progress repaint and message pump once the
               // repaint interval has passed
};

void Expand(benchmark::State& state, int method, Yields yields) {
    const Corpus& c = TheCorpus();
    TCodecEvents events;
    if (yields == Yields::PerBlock) events.OnPause = os::Relinquish;
    const std::string& stored = method == 1 ? c.rle : c.lzh;
    uint32_t checksum = 0;
    uint32_t lastRepaint = os::TickCount();
    int64_t repaints = 0;
    for (auto _ : state) {
        ViewStream view(stored);
        TSectionStream paced(stored, [&](int64_t, int64_t) {
            const uint32_t now = os::TickCount();
            if (now - lastRepaint < kRepaintIntervalMs) return;
            lastRepaint = now;
            ++repaints;
            os::Relinquish();
        });
        TStream& source = yields == Yields::AsRun ? static_cast<TStream&>(paced) : view;
        NullStream dest;
        RunCodec(events, dest, source, static_cast<int32_t>(stored.size()), static_cast<int32_t>(c.data.size()), method,
                 checksum);
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
    state.counters["stored_bytes"] = static_cast<double>(stored.size());
    if (yields == Yields::AsRun) state.counters["repaints"] = static_cast<double>(repaints);
}

void BM_LzhDecode(benchmark::State& state) { Expand(state, 2, Yields::AsRun); }
void BM_RleDecode(benchmark::State& state) { Expand(state, 1, Yields::AsRun); }
void BM_LzhDecodePerBlockYield(benchmark::State& state) { Expand(state, 2, Yields::PerBlock); }
void BM_RleDecodePerBlockYield(benchmark::State& state) { Expand(state, 1, Yields::PerBlock); }
void BM_LzhDecodeNoYield(benchmark::State& state) { Expand(state, 2, Yields::None); }
void BM_RleDecodeNoYield(benchmark::State& state) { Expand(state, 1, Yields::None); }

void BM_Memcpy(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    std::string copy(c.data.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), c.data.data(), c.data.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
}

void Encode(benchmark::State& state, std::string (*encode)(std::string_view)) {
    const Corpus& c = TheCorpus();
    size_t size = 0;
    for (auto _ : state) {
        std::string out = encode(c.data);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.data.size()));
    state.counters["stored_bytes"] = static_cast<double>(size);
    state.counters["input_bytes"] = static_cast<double>(c.data.size());
}

void BM_LzhEncode(benchmark::State& state) { Encode(state, EncodeLzh); }
void BM_RleEncode(benchmark::State& state) { Encode(state, EncodeRle); }

BENCHMARK(BM_LzhDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RleDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LzhDecodePerBlockYield)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RleDecodePerBlockYield)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LzhDecodeNoYield)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RleDecodeNoYield)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LzhEncode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RleEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
