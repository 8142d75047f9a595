// Any bytes expand as method 2 exactly as a plain decoder written from the format description
// does, for any declared size: the output is bit for bit the reference's, data that end before
// the size is reached raise EDamagedMember after writing nothing decoded from past their end,
// so the output is bounded by the input (at most 60 bytes for each stored bit); held to its
// declared size, no byte past it is written. The encoder's output of the input expands back to it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/Codec.h"
#include "archive/CodecEngine.h"
#include "builder/Encoders.h"
#include "platform/Stream.h"
#include "tests/support/ReferenceLzh.h"

namespace {

uint32_t ByteSum(const std::string& s) {
    uint32_t sum = 0;
    for (unsigned char c : s) sum += c;
    return sum;
}

struct Outcome {
    std::string output;
    uint32_t checksum = 0;
    bool damaged = false;
};

Outcome Run(const std::string& stored, int32_t size, bool exactSize) {
    TMemoryStream source(stored), dest;
    Outcome o;
    try {
        RunCodec({}, dest, source, static_cast<int32_t>(stored.size()), size, 2, o.checksum, exactSize);
    } catch (const EDamagedMember&) {
        o.damaged = true;
    }
    o.output = dest.Data();
    if (source.Position() > static_cast<int64_t>(stored.size())) std::abort();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Any declared size, negative and near the 32-bit limit too.
    const int32_t expandedSize = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24);
    const std::string stored(reinterpret_cast<const char*>(data) + 4, size - 4);
    ReferenceLzh reference(stored);
    const std::string expected = reference.Decode(expandedSize);
    if (expected.size() > 480 * stored.size() + 60) std::abort();
    {
        const Outcome o = Run(stored, expandedSize, false);
        if (o.damaged != reference.damaged) std::abort();
        if (o.damaged) {
            // Whole blocks of the decoded bytes may have gone out before the end was met.
            if (o.output.size() % codec::kDestBlockSize != 0 || expected.compare(0, o.output.size(), o.output) != 0) std::abort();
        } else if (o.output != expected || o.checksum != ByteSum(o.output)) {
            std::abort();
        }
    }
    {
        const Outcome o = Run(stored, expandedSize, true);
        const int64_t declared = expandedSize < 0 ? 0 : expandedSize;
        if (static_cast<int64_t>(o.output.size()) > declared) std::abort();
        if (o.damaged != (reference.damaged || static_cast<int64_t>(expected.size()) != declared)) std::abort();
        if (!o.damaged && o.output != expected) std::abort();
    }
    {
        std::string encoded = EncodeLzh(stored);
        TMemoryStream source(encoded), dest;
        uint32_t checksum = 0;
        RunCodec({}, dest, source, static_cast<int32_t>(encoded.size()), static_cast<int32_t>(stored.size()), 2, checksum,
                 true);
        if (dest.Data() != stored || source.Position() != static_cast<int64_t>(encoded.size())) std::abort();
    }
    return 0;
}
