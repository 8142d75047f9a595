// Streams and helpers shared by the codec tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archive/Codec.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

// Remembers what happened, in order: "P<percent>" for each progress report, "R<n>" for each
// read request of n bytes, "W<n>" for each write of n bytes.
struct EventLog {
    std::vector<std::string> events;
    // Keeps the order of the events. It looks at the first character, so no entry may be empty.
    std::vector<std::string> Only(char kind) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e[0] == kind) out.push_back(e);
        return out;
    }
};

// A memory stream that logs each request before carrying it out, with the size asked for and not
// the size delivered. Streams that share one log show the order of reads and writes between them;
// the log must outlive them.
class RecordingStream : public TMemoryStream {
public:
    RecordingStream(EventLog& log, std::string data = {}, size_t deliverAtMost = SIZE_MAX)
        : TMemoryStream(std::move(data)), log_(log), deliverAtMost_(deliverAtMost) {}
    size_t Read(void* buffer, size_t count) override {
        log_.events.push_back("R" + std::to_string(count));
        size_t n = TMemoryStream::Read(buffer, std::min(count, deliverAtMost_));
        // The limit is a total over all reads: with 10 and enough data, two reads of 8 deliver 8
        // and 2, and later ones nothing.
        deliverAtMost_ -= n;
        return n;
    }
    size_t Write(const void* buffer, size_t count) override {
        log_.events.push_back("W" + std::to_string(count));
        return TMemoryStream::Write(buffer, count);
    }

private:
    EventLog& log_;
    size_t deliverAtMost_;
};

inline uint32_t ByteSumOf(const std::string& s) {
    uint32_t sum = 0;
    // The unsigned type makes 0x94 count as 148, where a signed char would give -108. The sum
    // wraps modulo 2^32.
    for (unsigned char c : s) sum += c;
    return sum;
}

struct CodecResult {
    std::string output;
    uint32_t checksum = 0;  // of what reached the destination, also when the member was damaged
    int64_t sourcePosition = 0;
    bool damaged = false;  // ended in EDamagedMember
};

// Runs one member through RunCodec from a source that may go on past it. The size passed is that
// of `stored` alone, so sourcePosition tells where the codec stopped relative to `trailing`.
// Exceptions other than EDamagedMember reach the caller.
inline CodecResult Expand(int method, const std::string& stored, int32_t expandedSize,
                          const TShowProgressEvent& onProgress = {}, std::string trailing = {},
                          bool exactSize = false) {
    TMemoryStream source(stored + trailing), dest;
    CodecResult r;
    try {
        RunCodec(onProgress, dest, source, static_cast<int32_t>(stored.size()), expandedSize, method, r.checksum,
                 exactSize);
    } catch (const EDamagedMember&) {
        r.damaged = true;
        // Summed afresh from dest, so it does not depend on what RunCodec left in r.checksum when
        // it threw.
        r.checksum = ByteSumOf(dest.Data());
    }
    r.output = dest.Data();
    r.sourcePosition = source.Position();
    return r;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Test data of several kinds, reproducible from the seed.
enum class Kind { Zeros, Spaces, Random, Text, Escapes, Runs, Binary };

inline std::string MakeData(Kind kind, size_t size, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size);
    static const char* words[] = {"archive ", "member ", "the ", "window ", "of ", "stored ", "size\n",
                                  "expand ", "0x94 ", "progress, ", "checksum. ", "and "};
    while (s.size() < size) {
        switch (kind) {
            case Kind::Zeros: s += '\0'; break;
            case Kind::Spaces: s += ' '; break;
            case Kind::Random: s += static_cast<char>(rng()); break;
            // The modulus must match the number of words.
            case Kind::Text: s += words[rng() % 12]; break;
            // About two draws in three give 0x94, the rest a random byte.
            case Kind::Escapes: s += static_cast<char>(rng() % 3 ? 0x94 : rng()); break;
            case Kind::Runs: s.append(rng() % 300 + 1, static_cast<char>(rng() % 4 ? rng() % 256 : 0x94)); break;
            case Kind::Binary: {  // records with small integers, repeated fields and noise
                uint32_t v = rng() % 1000;
                s.append(reinterpret_cast<const char*>(&v), 4);
                s += "\x01\x00\x00\x00";
                if (rng() % 8 == 0) s += static_cast<char>(rng());
                break;
            }
        }
    }
    // Words, runs and records can overshoot the loop's end, so the result is cut to the exact
    // size.
    s.resize(size);
    return s;
}
