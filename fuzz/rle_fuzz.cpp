// Any bytes expand as method 1 without fault; the checksum is the byte sum of what was
// written; and the encoder's output of the same bytes expands back to them.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    {
        TMemoryStream source(input), dest;
        uint32_t checksum = 0;
        RunCodec({}, dest, source, static_cast<int32_t>(size), 0, 1, checksum);
        if (checksum != ByteSum(dest.Data()) || source.Position() != static_cast<int64_t>(size)) std::abort();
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
