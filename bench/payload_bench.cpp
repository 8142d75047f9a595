// Section indexing speed on a 1 GB synthetic package, beside memchr over the same buffer,
// the time to list 10,000 section names, and the package check (CRC-32C of a mapped 1 GB
// package file) beside a plain read of the same file, both from the page cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "builder/PackageWriter.h"
#include "payload/Crc32c.h"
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

// An indexed package of 1 GB in 16 sections, written once to the temporary folder.
const std::string& PackageFile() {
    static const std::string path = [] {
        std::string runtime(4096, '\0');
        runtime[0] = 'M', runtime[1] = 'Z';
        PackageWriter writer(std::move(runtime), PackageLayout::Indexed);
        const std::string& bytes = Package();
        for (size_t n = 0; n < 16; ++n)
            writer.AddSection("<root>\\part" + std::to_string(n), std::string_view(bytes).substr(n * (kPackageSize / 16), kPackageSize / 16));
        std::string file = os::TempPath() + "payload-bench-" + std::to_string(getpid()) + ".exe";
        WriteBytesToFile(writer.Release(), file);
        static std::string made = file;
        std::atexit([] { os::RemoveFile(made); });
        return file;
    }();
    return path;
}

void PlainReadOfThePackageFile(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    int64_t total = 0;
    for (auto _ : state) {
        os::File file = os::File::OpenRead(PackageFile(), os::Share::DenyNone);
        total = 0;
        while (size_t got = file.Read(buffer.data(), buffer.size())) total += static_cast<int64_t>(got);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(PlainReadOfThePackageFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void CheckOfTheMappedPackageFile(benchmark::State& state) {
    int64_t total = 0;
    for (auto _ : state) {
        TSectionImage image(os::MappedFile::OpenRead(PackageFile()));
        total = static_cast<int64_t>(image.Bytes().size());
        if (image.Check().condition != TPackageCondition::Intact) state.SkipWithError("the package does not check");
    }
    state.counters["hardware"] = Crc32cHasHardware();
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(CheckOfTheMappedPackageFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void Crc32cInMemory(benchmark::State& state) {
    const std::string& bytes = Package();
    const bool hardware = state.range(0) != 0;
    if (hardware && !Crc32cHasHardware()) return state.SkipWithError("no crc32 instruction");
    for (auto _ : state)
        benchmark::DoNotOptimize(hardware ? Crc32cHardware(0, bytes.data(), bytes.size()) : Crc32cTable(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(Crc32cInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
