// The codec engine: expands the stored data of one archive member of method 1 (run-length)
// or method 2 (LZH) from a source stream into a destination stream.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/Exceptions.h"

class TStream;

// A member whose data cannot give its declared output: the data end before the output is
// complete, or (when the size is held to) the output would run past the declared size.
TS_DECLARE_EXCEPTION(EDamagedMember, Exception);

// Progress handler: receives the percentage of the member's stored bytes read so far.
// A negative value left in it by the handler ends the member's input.
using TShowProgressEvent = std::function<void(int32_t& PercentageDone)>;
// Called after each refill that delivers bytes and before each block is written: the points
// where a caller that must stay responsive during a long member may give up its time slice.
// The engine never yields by itself.
using TPauseEvent = std::function<void()>;

// What the caller hears from one expansion.
struct TCodecEvents {
    TShowProgressEvent OnShowProgress;
    TPauseEvent OnPause;

    TCodecEvents() = default;
    TCodecEvents(TShowProgressEvent onShowProgress, TPauseEvent onPause = {})
        : OnShowProgress(std::move(onShowProgress)), OnPause(std::move(onPause)) {}
};

// Expands `sourceSize` stored bytes of a member of `method` (1 or 2) into `dest`, producing
// `destSize` bytes for method 2; gives back the byte-sum checksum of all bytes written.
// Any other method writes nothing and gives back 0.
// Method 2 raises EDamagedMember when its data end before `destSize` bytes are produced; it
// writes nothing decoded from past the end. With `exactSize`, every method must produce
// exactly `destSize` bytes: more raises EDamagedMember before any byte past `destSize`
// reaches `dest`, fewer raises it at the end.
// All state of the expansion lives in this call, so expansions are independent of each other.
void RunCodec(const TCodecEvents& events, TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
              int method, uint32_t& checksum, bool exactSize = false);
