#include "archive/Codec.h"

#include <algorithm>
#include <memory>

#include "archive/CodecEngine.h"
#include "platform/Os.h"
#include "platform/Stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {

EngineState Engine;
YieldFunction YieldProcessor = os::Relinquish;

uint8_t RefillSource() {
    EngineState& e = Engine;
    e.SourcePos = e.SourceEnd = e.SourceBuffer;
    e.SourceEnded = true;
    if (e.SourceLeft <= 0) return 0;
    size_t request = std::min<size_t>(kBlockSize, static_cast<size_t>(e.SourceLeft));
    size_t n = e.Source->Read(e.SourceBuffer, request);
    if (n > request) n = request;  // a stream that claims more than it was asked for
    e.SourceLeft -= static_cast<int32_t>(n);
    if (n == 0) return 0;
    e.SourceEnd = e.SourceBuffer + n;
    if (e.OnShowProgress) {
        e.SourceDone += static_cast<int32_t>(n);
        int64_t total = static_cast<int64_t>(e.SourceDone) + e.SourceLeft;
        int32_t percentageDone = static_cast<int32_t>(static_cast<int64_t>(e.SourceDone) * 100 / total);
        e.OnShowProgress(percentageDone);
        // A stop keeps the bytes in the buffer; they are handed out with the flag still set.
        if (percentageDone < 0) return 0;
    }
    YieldProcessor();
    e.SourceEnded = false;
    return *e.SourcePos++;
}

uint32_t ByteSum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i zero = _mm_setzero_si128(), acc = zero;
    for (; i + 16 <= size; i += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), zero));
    sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) + static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
#endif
    for (; i < size; ++i) sum += data[i];
    return sum;
}

static void WriteDest(size_t count) {
    EngineState& e = Engine;
    e.OutputChecksum += ByteSum(e.DestBuffer, count);
    e.Dest->WriteBuffer(e.DestBuffer, count);
    e.DestPos = e.DestBuffer;
}

void FlushDestBlock() {
    YieldProcessor();
    WriteDest(kBlockSize);
}

void FlushDestRest() {
    size_t count = static_cast<size_t>(Engine.DestPos - Engine.DestBuffer);
    if (count != 0) WriteDest(count);
}

}  // namespace codec

void RunCodec(const TShowProgressEvent& onShowProgress, TStream& dest, TStream& source, int32_t sourceSize,
              int32_t destSize, int method, uint32_t& checksum) {
    using namespace codec;
    EngineState& e = Engine;
    auto sourceBuffer = std::make_unique<uint8_t[]>(kSourceMargin + kBlockSize + kSourceMargin);
    auto destBuffer = std::make_unique<uint8_t[]>(kBlockSize);
    // Whatever way this call ends, the engine keeps no pointer into the released buffers.
    struct Reset {
        ~Reset() { Engine = EngineState(); }
    } reset;
    e.Source = &source;
    e.Dest = &dest;
    e.OnShowProgress = onShowProgress;
    e.SourceBuffer = sourceBuffer.get() + kSourceMargin;
    e.SourcePos = e.SourceEnd = e.SourceBuffer;
    e.SourceLeft = std::max<int32_t>(sourceSize, 0);  // a damaged header must not become a request size
    e.SourceDone = 0;
    e.SourceEnded = false;
    e.DestBuffer = e.DestPos = destBuffer.get();
    e.OutputChecksum = 0;
    switch (method) {
        case 1: ExpandRle(); break;
        case 2: ExpandLzh(destSize); break;
        default: break;
    }
    FlushDestRest();
    checksum = e.OutputChecksum;
}
