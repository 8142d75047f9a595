// The codec engine: expands the stored data of one archive member through the codec of its
// method (archive/Methods.h) from a source stream into a destination stream.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "archive/ArchiveFormat.h"
#include "platform/Exceptions.h"

class TStream;

// A member whose data cannot give its declared output: the data end before the output is
// complete, or (when the size is held to) the output would run past the declared size.
TS_DECLARE_EXCEPTION(EDamagedMember, Exception);

// What a progress handler answers: go on, or stop the member where it stands.
enum class TProgressReply { Go, Stop };
// Progress handler: receives the percentage of the member's stored bytes read so far.
using TShowProgressEvent = std::function<TProgressReply(int32_t PercentageDone)>;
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

// How an expansion ended: every stored byte taken, or stopped by the progress handler.
enum class TExpandResult { Done, Stopped };

namespace codec {
// The tables a method's codec keeps between calls (archive/Methods.h); made on first use.
struct TMethodState {
    virtual ~TMethodState() = default;
};
constexpr unsigned kMethodSlots = 256;
}  // namespace codec

// The buffers and tables of the codecs, owned by the caller and reused member after member: a
// run of many members makes them once. Nothing of one member carries over to the next; one
// state serves one expansion at a time.
class TCodecState {
public:
    TCodecState();
    ~TCodecState();
    TCodecState(const TCodecState&) = delete;
    TCodecState& operator=(const TCodecState&) = delete;

    uint8_t* SourceBuffer();  // kSourceMargin + kBlockSize + kSourceMargin bytes (CodecEngine.h)
    uint8_t* DestBuffer();    // kDestBlockSize bytes

    // The method's own tables, made on first use.
    template <class T>
    T& Tables(TMethod method) {
        return TablesAt<T>(static_cast<uint8_t>(method));
    }
    // The same by the slot of the method's row (TMethodRow::slot).
    template <class T>
    T& TablesAt(uint8_t slotNumber) {
        std::unique_ptr<codec::TMethodState>& slot = slots_[slotNumber];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }

private:
    std::unique_ptr<uint8_t[]> source_;
    std::unique_ptr<uint8_t[]> dest_;
    std::unique_ptr<codec::TMethodState> slots_[codec::kMethodSlots];
};

// Expands `sourceSize` stored bytes of a member of `method` into `dest`, producing `destSize`
// bytes for a method whose data carry no end; gives back the byte-sum checksum of all bytes
// written. A method without a codec in the table writes nothing and gives back 0.
// A coded member whose data end before `destSize` bytes are produced raises EDamagedMember;
// nothing decoded from past the end is written. With `exactSize`, every method must produce
// exactly `destSize` bytes: more raises EDamagedMember before any byte past `destSize` reaches
// `dest`, fewer raises it at the end. A stop asked for by the progress handler is no damage:
// the result says Stopped and the output ends where the codec stood.
TExpandResult RunCodec(TCodecState& state, const TCodecEvents& events, TStream& dest, TStream& source,
                       int32_t sourceSize, int32_t destSize, TMethod method, uint32_t& checksum,
                       bool exactSize = false);
struct TMethodRow;
// The same through a row of the method table (archive/Methods.h), which may be one of the
// codecs behind the custom method.
TExpandResult RunCodec(TCodecState& state, const TCodecEvents& events, TStream& dest, TStream& source,
                       int32_t sourceSize, int32_t destSize, const TMethodRow& row, uint32_t& checksum,
                       bool exactSize = false);
// The same with a state of its own, for a single expansion; `method` is the header's number.
TExpandResult RunCodec(const TCodecEvents& events, TStream& dest, TStream& source, int32_t sourceSize,
                       int32_t destSize, int method, uint32_t& checksum, bool exactSize = false);
