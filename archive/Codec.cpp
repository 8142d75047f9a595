#include "archive/Codec.h"

#include <algorithm>
#include <memory>

#include "archive/CodecEngine.h"
#include "platform/Stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {

namespace {

void Pause(Engine& e) {
    if (e.Events->OnPause) e.Events->OnPause();
}

void WriteDest(Engine& e, size_t count) {
    if (e.OutputLimit >= 0 && e.Written + static_cast<int64_t>(count) > e.OutputLimit)
        throw EDamagedMember("Damaged member -- data expand past the size of the file");
    e.OutputChecksum += ByteSum(e.DestBuffer, count);
    e.Dest->WriteBuffer(e.DestBuffer, count);
    e.Written += static_cast<int64_t>(count);
    e.DestPos = e.DestBuffer;
}

}  // namespace

uint8_t RefillSource(Engine& e) {
    e.SourcePos = e.SourceEnd = e.SourceBuffer;
    e.SourceEnded = true;
    if (e.SourceLeft <= 0) return 0;
    size_t request = std::min<size_t>(kBlockSize, static_cast<size_t>(e.SourceLeft));
    size_t n = e.Source->Read(e.SourceBuffer, request);
    if (n > request) n = request;  // a stream that claims more than it was asked for
    e.SourceLeft -= static_cast<int32_t>(n);
    if (n == 0) return 0;
    e.SourceEnd = e.SourceBuffer + n;
    if (e.Events->OnShowProgress) {
        e.SourceDone += static_cast<int32_t>(n);
        int64_t total = static_cast<int64_t>(e.SourceDone) + e.SourceLeft;
        int32_t percentageDone = static_cast<int32_t>(static_cast<int64_t>(e.SourceDone) * 100 / total);
        e.Events->OnShowProgress(percentageDone);
        // A stop keeps the bytes in the buffer; they are handed out with the flag still set.
        if (percentageDone < 0) return 0;
    }
    Pause(e);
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

void FlushDestBlock(Engine& e) {
    Pause(e);
    WriteDest(e, kDestBlockSize);
}

void FlushDestRest(Engine& e) {
    size_t count = static_cast<size_t>(e.DestPos - e.DestBuffer);
    if (count != 0) WriteDest(e, count);
}

void ThrowDataEnded() { throw EDamagedMember("Damaged member -- data end before the file is complete"); }

}  // namespace codec

void RunCodec(const TCodecEvents& events, TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
              int method, uint32_t& checksum, bool exactSize) {
    using namespace codec;
    if (method != 1 && method != 2) {
        checksum = 0;
        return;
    }
    auto sourceBuffer = std::make_unique<uint8_t[]>(kSourceMargin + kBlockSize + kSourceMargin);
    auto destBuffer = std::make_unique<uint8_t[]>(kDestBlockSize);
    Engine e;
    e.Source = &source;
    e.Dest = &dest;
    e.Events = &events;
    e.SourceBuffer = sourceBuffer.get() + kSourceMargin;
    e.SourcePos = e.SourceEnd = e.SourceBuffer;
    e.SourceLeft = std::max<int32_t>(sourceSize, 0);  // a damaged header must not become a request size
    e.DestBuffer = e.DestPos = destBuffer.get();
    if (exactSize) e.OutputLimit = std::max<int32_t>(destSize, 0);
    if (method == 1)
        ExpandRle(e);
    else
        ExpandLzh(e, destSize);
    FlushDestRest(e);
    if (exactSize && e.Written != e.OutputLimit) ThrowDataEnded();
    checksum = e.OutputChecksum;
}
