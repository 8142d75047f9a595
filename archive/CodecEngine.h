// Engine state shared by the expanders of methods 1 and 2, and their byte primitives.
// One record for the whole process: only one expansion runs at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/Codec.h"

namespace codec {

constexpr size_t kBlockSize = 8192;
// Readable bytes around the source buffer, so that an expander may load whole vectors near
// its ends and look at the byte before its start; they never carry data.
constexpr size_t kSourceMargin = 64;

struct EngineState {
    TStream* Source = nullptr;
    TStream* Dest = nullptr;
    TShowProgressEvent OnShowProgress;

    uint8_t* SourceBuffer = nullptr;
    const uint8_t* SourcePos = nullptr;  // next byte not yet taken
    const uint8_t* SourceEnd = nullptr;  // end of the bytes of the last refill
    int32_t SourceLeft = 0;              // stored bytes not yet requested
    int32_t SourceDone = 0;              // stored bytes received (progress only)
    bool SourceEnded = false;

    uint8_t* DestBuffer = nullptr;
    uint8_t* DestPos = nullptr;
    uint32_t OutputChecksum = 0;  // of the blocks already handed to Dest
};

extern EngineState Engine;

// Gives up the rest of the time slice after each refill and before each block write, so that a
// long member leaves the window responsive. Replaceable so tests can watch the yields and
// benchmarks can tell the codec's own time from the system's.
using YieldFunction = void (*)();
extern YieldFunction YieldProcessor;

// The buffer is used up: refills it and gives its first byte, or sets SourceEnded and gives 0.
uint8_t RefillSource();
// The destination buffer is full and one more byte is due: yields, writes the block, empties it.
void FlushDestBlock();
// Writes what is left in the destination buffer, without a yield.
void FlushDestRest();
// Byte sum of a block; the checksum is taken when a block leaves the buffer, which gives
// the same value as adding each byte as it is put in.
uint32_t ByteSum(const uint8_t* data, size_t size);

inline uint8_t ReadSourceByte() {
    if (Engine.SourcePos != Engine.SourceEnd) return *Engine.SourcePos++;
    return RefillSource();
}

inline void WriteDestByte(uint8_t b) {
    if (Engine.DestPos == Engine.DestBuffer + kBlockSize) FlushDestBlock();
    *Engine.DestPos++ = b;
}

void ExpandRle();
void ExpandLzh(int32_t expandedSize);

}  // namespace codec
