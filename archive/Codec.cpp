/*
 * Runs one member's codec between two streams. RunCodec sets up an Engine over the buffers kept in
 * TCodecState, calls the codec function of the method's row, flushes the remaining output and
 * decides the result. Input arrives through RefillSource; output gathers in the destination
 * buffer, and each flush adds to the byte sum and written count that RunCodec uses at the end. A
 * stop asked for by the progress handler stays set in the engine: it cuts off further input and
 * turns a damage exception into a Stopped result.
 */
#include "archive/Codec.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/CodecEngine.h"
#include "archive/Methods.h"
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
    // Tested before anything is summed or written, so no byte past the limit reaches the
    // destination: with a limit of 10 and 8 written, a flush of 4 raises. A negative limit means
    // none.
    if (e.OutputLimit >= 0 && e.Written + static_cast<int64_t>(count) > e.OutputLimit)
        throw EDamagedMember("Damaged member -- data expand past the size of the file");
    e.OutputChecksum += ByteSum(e.DestBuffer, count);
    e.Dest->WriteBuffer(e.DestBuffer, count);
    e.Written += static_cast<int64_t>(count);
    e.DestPos = e.DestBuffer;
}

}  // namespace

// Gives the next input byte. A returned 0 may be data or the end, so SourceEnded decides: it is
// set first and cleared only once a byte is really handed out.
uint8_t RefillSource(Engine& e) {
    e.SourcePos = e.SourceEnd = e.SourceBuffer;
    e.SourceEnded = true;
    // After a stop nothing more is read: the member ends with what it has.
    if (e.SourceLeft <= 0 || e.Stopped) return 0;
    size_t request = std::min<size_t>(kBlockSize, static_cast<size_t>(e.SourceLeft));
    size_t n = e.Source->Read(e.SourceBuffer, request);
    if (n > request) n = request;  // a stream that claims more than it was asked for
    e.SourceLeft -= static_cast<int32_t>(n);
    if (n == 0) return 0;
    e.SourceEnd = e.SourceBuffer + n;
    if (e.Events->OnShowProgress) {
        e.SourceDone += static_cast<int32_t>(n);
        int64_t total = static_cast<int64_t>(e.SourceDone) + e.SourceLeft;
        // Multiplied in 64 bits, since 100 times a count above 21474836 overflows 32. The total
        // cannot be zero here, as n is at least 1.
        const auto percentageDone = static_cast<int32_t>(static_cast<int64_t>(e.SourceDone) * 100 / total);
        // A stop keeps the bytes in the buffer; they are handed out with the flag still set.
        if (e.Events->OnShowProgress(percentageDone) == TProgressReply::Stop) {
            e.Stopped = true;
            return 0;
        }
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
    // Each 64-bit half holds the sum of its own eight-byte groups; adding their low 32 bits gives
    // the same wrapped sum as the byte loop, which takes the tail (the last 4 of 20 bytes).
    sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) + static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
#endif
    for (; i < size; ++i) sum += data[i];
    return sum;
}

// Only for a full buffer: it writes the whole block without looking at DestPos.
void FlushDestBlock(Engine& e) {
    Pause(e);
    WriteDest(e, kDestBlockSize);
}

void FlushDestRest(Engine& e) {
    size_t count = static_cast<size_t>(e.DestPos - e.DestBuffer);
    if (count != 0) WriteDest(e, count);
}

void WriteDestBytes(Engine& e, const uint8_t* data, size_t count) {
    while (count > 0) {
        // Flushed only when another byte needs room, so a buffer filled exactly by the last byte
        // waits for FlushDestRest.
        if (e.DestPos == e.DestBuffer + kDestBlockSize) FlushDestBlock(e);
        const size_t room = static_cast<size_t>(e.DestBuffer + kDestBlockSize - e.DestPos);
        const size_t n = std::min(room, count);
        std::memcpy(e.DestPos, data, n);
        e.DestPos += n;
        data += n;
        count -= n;
    }
}

// False after a stop too, even though the bytes just read are in the buffer.
bool RefillSourceBlock(Engine& e) {
    RefillSource(e);
    if (e.SourceEnded) return false;
    --e.SourcePos;  // RefillSource hands out the first byte; it is the caller's to take
    return true;
}

void ThrowDataEnded() { throw EDamagedMember("Damaged member -- data end before the file is complete"); }

}  // namespace codec

TCodecState::TCodecState() = default;
TCodecState::~TCodecState() = default;

uint8_t* TCodecState::SourceBuffer() {
    if (!source_) source_ = std::make_unique<uint8_t[]>(codec::kSourceMargin + codec::kBlockSize + codec::kSourceMargin);
    return source_.get();
}

uint8_t* TCodecState::DestBuffer() {
    if (!dest_) dest_ = std::make_unique<uint8_t[]>(codec::kDestBlockSize);
    return dest_.get();
}

TExpandResult RunCodec(TCodecState& state, const TCodecEvents& events, TStream& dest, TStream& source,
                       int32_t sourceSize, int32_t destSize, TMethod method, uint32_t& checksum, bool exactSize) {
    const TMethodRow* row = FindMethod(static_cast<uint8_t>(method));
    if (!row || !row->codec) {
        checksum = 0;
        return TExpandResult::Done;
    }
    return RunCodec(state, events, dest, source, sourceSize, destSize, *row, checksum, exactSize);
}

TExpandResult RunCodec(TCodecState& state, const TCodecEvents& events, TStream& dest, TStream& source,
                       int32_t sourceSize, int32_t destSize, const TMethodRow& row, uint32_t& checksum,
                       bool exactSize) {
    using namespace codec;
    if (!row.codec) {
        checksum = 0;
        return TExpandResult::Done;
    }
    Engine e;
    e.Slot = row.slot;
    e.Source = &source;
    e.Dest = &dest;
    e.Events = &events;
    e.State = &state;
    e.SourceBuffer = state.SourceBuffer() + kSourceMargin;
    e.SourcePos = e.SourceEnd = e.SourceBuffer;
    e.SourceLeft = std::max<int32_t>(sourceSize, 0);  // a damaged header must not become a request size
    e.DestBuffer = e.DestPos = state.DestBuffer();
    if (exactSize) e.OutputLimit = std::max<int32_t>(destSize, 0);
    try {
        row.codec(e, destSize);
        // Must come before the size test, because Written counts flushed bytes only.
        FlushDestRest(e);
        if (exactSize && e.Written != e.OutputLimit && !e.Stopped) ThrowDataEnded();
    } catch (const EDamagedMember&) {
        // What a codec makes of the data after a stop is no verdict on them.
        if (!e.Stopped) throw;
    }
    checksum = e.OutputChecksum;
    return e.Stopped ? TExpandResult::Stopped : TExpandResult::Done;
}

TExpandResult RunCodec(const TCodecEvents& events, TStream& dest, TStream& source, int32_t sourceSize,
                       int32_t destSize, int method, uint32_t& checksum, bool exactSize) {
    // Tested before the casts, which narrow to eight bits further on: 259 would be looked up as 3.
    if (method < 0 || method >= static_cast<int>(codec::kMethodSlots)) {
        checksum = 0;
        return TExpandResult::Done;
    }
    TCodecState state;
    return RunCodec(state, events, dest, source, sourceSize, destSize, static_cast<TMethod>(method), checksum,
                    exactSize);
}
