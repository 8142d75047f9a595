// Any bytes expand as method 1 without fault and exactly as a plain byte-at-a-time reading
// of the code table does; the checksum is the byte sum of what was written; the output is
// bounded by the input (a two-byte code gives at most 254 bytes); held to a declared size
// (taken from the first four bytes), the expansion writes no byte past it and raises
// EDamagedMember exactly when the output differs from it in length; and the encoder's
// output of the same bytes expands back to them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/Codec.h"
#include "builder/Encoders.h"
#include "platform/Stream.h"

static uint32_t ByteSum(const std::string& s) {
    uint32_t sum = 0;
    for (unsigned char c : s) sum += c;
    return sum;
}

// The codes read one byte at a time: a literal, 0x94 0x00 for 0x94, 0x94 n for n - 1 copies
// of the byte before (0x94 after an escape code); a lone 0x94 at the end stands for itself.
static std::string ReferenceExpand(const std::string& stored) {
    std::string out;
    unsigned char repeat = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(stored[i]);
        if (b != 0x94) {
            out += static_cast<char>(b);
        } else {
            unsigned char n = i + 1 < stored.size() ? static_cast<unsigned char>(stored[++i]) : 0;
            if (n == 0) out += '\x94';
            else out.append(n - 1u, static_cast<char>(repeat));
        }
        repeat = b;
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    {
        TMemoryStream source(input), dest;
        uint32_t checksum = 0;
        RunCodec({}, dest, source, static_cast<int32_t>(size), 0, 1, checksum);
        if (checksum != ByteSum(dest.Data()) || source.Position() != static_cast<int64_t>(size)) std::abort();
        if (dest.Data() != ReferenceExpand(input)) std::abort();
        if (dest.Data().size() > 127 * size + 1) std::abort();
    }
    if (size >= 4) {
        const int32_t declared = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24);
        const int64_t limit = declared < 0 ? 0 : declared;
        const std::string expected = ReferenceExpand(input);
        TMemoryStream source(input), dest;
        uint32_t checksum = 0;
        bool damaged = false;
        try {
            RunCodec({}, dest, source, static_cast<int32_t>(size), declared, 1, checksum, true);
        } catch (const EDamagedMember&) {
            damaged = true;
        }
        if (static_cast<int64_t>(dest.Data().size()) > limit) std::abort();
        if (damaged != (static_cast<int64_t>(expected.size()) != limit)) std::abort();
        if (!damaged && dest.Data() != expected) std::abort();
    }
    {
        std::string stored = EncodeRle(input);
        TMemoryStream source(stored), dest;
        uint32_t checksum = 0;
        RunCodec({}, dest, source, static_cast<int32_t>(stored.size()), 0, 1, checksum);
        if (dest.Data() != input) std::abort();
    }
    return 0;
}
