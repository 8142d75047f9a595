// Engine state of one expansion and its byte primitives, shared by the codecs of the method
// table (archive/Methods.h). RunCodec makes one Engine for each member, over the buffers of
// the caller's TCodecState, and hands it to the method's codec.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/Codec.h"

namespace codec {

constexpr size_t kBlockSize = 8192;
// Output leaves in larger blocks: every block is one write to the file, and under Wine each
// write costs a system call or two beyond the copy.
constexpr size_t kDestBlockSize = 65536;
// Readable bytes around the source buffer, so that an expander may load whole vectors near
// its ends and look at the byte before its start; they never carry data.
constexpr size_t kSourceMargin = 64;

struct Engine {
    TStream* Source = nullptr;
    TStream* Dest = nullptr;
    const TCodecEvents* Events = nullptr;
    TCodecState* State = nullptr;  // the buffers above and each method's tables
    uint8_t Slot = 0;              // where this method's tables are in State (TMethodRow::slot)

    uint8_t* SourceBuffer = nullptr;
    const uint8_t* SourcePos = nullptr;  // next byte not yet taken
    const uint8_t* SourceEnd = nullptr;  // end of the bytes of the last refill
    int32_t SourceLeft = 0;              // stored bytes not yet requested
    int32_t SourceDone = 0;              // stored bytes received (progress only)
    bool SourceEnded = false;
    bool Stopped = false;                // the progress handler asked to stop

    uint8_t* DestBuffer = nullptr;
    uint8_t* DestPos = nullptr;
    uint32_t OutputChecksum = 0;  // of the blocks already handed to Dest
    int64_t Written = 0;          // bytes already handed to Dest
    int64_t OutputLimit = -1;     // when not negative: more output than this is damage
};

// The buffer is used up: refills it and gives its first byte, or sets SourceEnded and gives 0.
uint8_t RefillSource(Engine& e);
// The destination buffer is full and one more byte is due: pauses, writes the block, empties it.
void FlushDestBlock(Engine& e);
// Writes what is left in the destination buffer, without a pause.
void FlushDestRest(Engine& e);
// Byte sum of a block; the checksum is taken when a block leaves the buffer, which gives
// the same value as adding each byte as it is put in.
uint32_t ByteSum(const uint8_t* data, size_t size);
// Input that ends before the member's output is complete.
[[noreturn]] void ThrowDataEnded();

inline uint8_t ReadSourceByte(Engine& e) {
    if (e.SourcePos != e.SourceEnd) return *e.SourcePos++;
    return RefillSource(e);
}

inline void WriteDestByte(Engine& e, uint8_t b) {
    if (e.DestPos == e.DestBuffer + kDestBlockSize) FlushDestBlock(e);
    *e.DestPos++ = b;
}

// Hands `count` bytes to the destination through its buffer, flushing full blocks.
void WriteDestBytes(Engine& e, const uint8_t* data, size_t count);
// Makes the next stored bytes available at SourcePos..SourceEnd: false when the input has
// ended (or a stop was asked for). Only called with the buffer used up.
bool RefillSourceBlock(Engine& e);

void ExpandRle(Engine& e);
void ExpandLzh(Engine& e, int32_t expandedSize);
// Behind the custom method (archive/Methods.cpp): a zstd frame, and an LZMA stream with an
// optional x86 branch filter. Each produces exactly `expandedSize` bytes or raises
// EDamagedMember, and checks its stream's own end.
void ExpandZstd(Engine& e, int32_t expandedSize);
void ExpandLzma(Engine& e, int32_t expandedSize);

}  // namespace codec
