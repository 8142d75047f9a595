// Section indexing speed on a 1 GB synthetic package, beside memchr over the same buffer,
// and the time to list 10,000 section names.
#include <benchmark/benchmark.h>

#include <cstring>

#include "payload/ExeMod.h"

namespace {

constexpr size_t kPackageSize = size_t{1} << 30;
constexpr unsigned char kAbsentByte = 0xFF;  // left out of the data, for the full-stride memchr

// Random bytes (as compressed members look, less one value) with a section every 64 KB.
std::string& Package() {
    static std::string bytes = [] {
        std::string b(kPackageSize, '\0');
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i + 8 <= b.size(); i += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            std::memcpy(&b[i], &x, 8);
        }
        for (char& c : b)
            if (static_cast<unsigned char>(c) == kAbsentByte) c = '\x7F';
        for (size_t at = 4096, n = 0; at + 64 < b.size(); at += 65536, ++n) {
            std::string head = StartMarker() + "<root>\\f" + std::to_string(n) + kSectionNameTerminator;
            b.replace(at, head.size(), head);
        }
        return b;
    }();
    return bytes;
}

void IndexSections(benchmark::State& state) {
    std::string bytes = std::move(Package());
    TSectionImage image;
    int32_t count = 0;
    for (auto _ : state) {
        image.Assign(std::move(bytes));
        count = image.SectionCount();
        benchmark::DoNotOptimize(count);
        bytes = image.Release();
    }
    Package() = std::move(bytes);
    state.counters["sections"] = count;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(IndexSections)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same hunt with plain memchr: stop at every marker's second byte, as the index does.
void MemchrEverySecondByte(benchmark::State& state) {
    const std::string& bytes = Package();
    const char second = StartMarker()[1];
    for (auto _ : state) {
        size_t hits = 0;
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while ((p = static_cast<const char*>(std::memchr(p, second, static_cast<size_t>(end - p))))) {
            ++hits;
            ++p;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(MemchrEverySecondByte)->Unit(benchmark::kMillisecond)->Iterations(5);

// memchr at full stride: one call over the whole buffer for the byte it never holds.
void MemchrWholeBuffer(benchmark::State& state) {
    const std::string& bytes = Package();
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(bytes.data(), kAbsentByte, bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(MemchrWholeBuffer)->Unit(benchmark::kMillisecond)->Iterations(5);

void ListTenThousandNames(benchmark::State& state) {
    std::string bytes = std::string("MZ", 2) + std::string(100000, 'i');
    for (int n = 0; n < 10000; ++n)
        bytes += StartMarker() + "<root>\\folder\\file" + std::to_string(n) + ".txt" + kSectionNameTerminator +
                 std::string(200, 'd') + EndMarker() + "<root>\\folder\\file" + std::to_string(n) + ".txt";
    for (auto _ : state) {
        TSectionImage image(bytes);  // a fresh image: the index is built inside the timing
        int32_t count = image.SectionCount();
        size_t total = 0;
        for (int32_t n = 1; n <= count; ++n) total += image.SectionName(n).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(ListTenThousandNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
