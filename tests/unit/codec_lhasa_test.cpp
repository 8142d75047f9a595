// Cross-check with an independent decoder of the same bit stream: Debian's lhasa reads it as
// the "-lh1-" method of its archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "builder/Encoders.h"
#include "tests/unit/CodecTestSupport.h"
#include "tests/unit/LhaWrap.h"

namespace {

namespace fs = std::filesystem;

bool HaveLhasa() { return std::system("command -v lhasa >/dev/null 2>&1") == 0; }

// Runs "lhasa pq" (print the member to stdout, quietly) on the archive.
std::string LhasaPrint(const fs::path& archive) {
    std::string command = "lhasa pq '" + archive.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(popen failed)";
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(LhasaCrossCheck, DecodesOurEncoderOutput) {
    if (!HaveLhasa()) GTEST_SKIP() << "lhasa is not installed (scripts/setup installs it); cross-check skipped";
    fs::path dir = fs::path(TS_BINARY_DIR) / "codec-lhasa-test";
    fs::create_directories(dir);
    struct Case {
        Kind kind;
        size_t size;
    } cases[] = {{Kind::Text, 1},      {Kind::Spaces, 4035},  {Kind::Text, 4036},  {Kind::Binary, 4096},
                 {Kind::Random, 8193}, {Kind::Escapes, 70000}, {Kind::Runs, 200000}, {Kind::Text, 3 << 20},
                 {Kind::Random, 300000}};
    int index = 0;
    for (const auto& c : cases) {
        std::string data = MakeData(c.kind, c.size, static_cast<uint32_t>(++index));
        fs::path archive = dir / ("case" + std::to_string(index) + ".lzh");
        std::ofstream(archive, std::ios::binary) << lha::WrapLh1(EncodeLzh(data), data);
        std::string back = LhasaPrint(archive);
        EXPECT_TRUE(back == data) << "kind " << static_cast<int>(c.kind) << " size " << c.size << ": lhasa gave "
                                  << back.size() << " bytes";
    }
    fs::remove_all(dir);
}

}  // namespace
