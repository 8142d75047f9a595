// Any bytes expand as method 2 without fault, never more than 59 bytes past the expanded size
// (taken from the first two input bytes); the encoder's output of the input expands back to it.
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
    if (size < 2) return 0;
    int32_t expandedSize = static_cast<int16_t>(data[0] | (data[1] << 8));  // negative sizes too
    std::string stored(reinterpret_cast<const char*>(data) + 2, size - 2);
    {
        TMemoryStream source(stored), dest;
        uint32_t checksum = 0;
        RunCodec({}, dest, source, static_cast<int32_t>(stored.size()), expandedSize, 2, checksum);
        size_t limit = expandedSize > 0 ? static_cast<size_t>(expandedSize) + 59 : 0;
        if (dest.Data().size() > limit || checksum != ByteSum(dest.Data())) std::abort();
        if (expandedSize > 0 && dest.Data().size() < static_cast<size_t>(expandedSize)) std::abort();
    }
    {
        std::string encoded = EncodeLzh(stored);
        TMemoryStream source(encoded), dest;
        uint32_t checksum = 0;
        RunCodec({}, dest, source, static_cast<int32_t>(encoded.size()), static_cast<int32_t>(stored.size()), 2, checksum);
        if (dest.Data() != stored || source.Position() != static_cast<int64_t>(encoded.size())) std::abort();
    }
    return 0;
}
