// Members of the custom method in an archive named "ZST": one zstd frame, with zstd's own
// checksum of the content, expanding to the member's declared size.
#include <algorithm>
#include <memory>
#include <vector>

#include <zstd.h>

#include "archive/CodecEngine.h"
#include "archive/CodecLimits.h"
#include "archive/StreamDecoder.h"
#include "platform/Stream.h"

namespace codec {

namespace {

struct ZstdTables final : TMethodState {
    struct Free {
        void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
    };
    std::unique_ptr<ZSTD_DCtx, Free> Context;
    const void* Stream = nullptr;  // the stream decoder the context belongs to; null: a member's
};

[[noreturn]] void ThrowDamaged() { throw EDamagedMember("Damaged member -- its compressed data are not valid"); }

ZSTD_DCtx& ContextOf(ZstdTables& tables, const void* stream) {
    tables.Stream = stream;
    if (!tables.Context) {
        tables.Context.reset(ZSTD_createDCtx());
        if (!tables.Context) throw std::bad_alloc();
        // A frame that asks for a larger window is refused rather than given the memory.
        ZSTD_DCtx_setParameter(tables.Context.get(), ZSTD_d_windowLogMax, kMaxWindowLog);
    }
    ZSTD_DCtx_reset(tables.Context.get(), ZSTD_reset_session_only);
    return *tables.Context;
}

ZSTD_DCtx& ContextOf(Engine& e) { return ContextOf(e.State->TablesAt<ZstdTables>(e.Slot), nullptr); }

// One frame, read as the caller asks: its stored bytes come from `source` in pieces.
class ZstdStream final : public TStreamDecoder {
public:
    ZstdStream(ZstdTables& tables, TStream& source) : tables_(tables), source_(source), input_(kInputSize) {
        context_ = &ContextOf(tables, this);
    }

    size_t Read(uint8_t* out, size_t count) override {
        size_t made = 0;
        while (made < count && frameLeft_ != 0) {
            if (tables_.Stream != this) ThrowDamaged();  // another member took the context meanwhile
            if (needInput_ && !Refill()) break;
            ZSTD_outBuffer buffer{out + made, count - made, 0};
            const size_t before = in_.pos;
            frameLeft_ = ZSTD_decompressStream(context_, &buffer, &in_);
            if (ZSTD_isError(frameLeft_)) ThrowDamaged();
            made += buffer.pos;
            // With its input used up and room left it has given all it can: it wants more. With
            // the room filled it may hold decoded bytes back for the next call.
            needInput_ = in_.pos == in_.size && buffer.pos < buffer.size;
            if (buffer.pos == 0 && in_.pos == before && !needInput_) ThrowDamaged();  // no progress
        }
        return made;
    }

    void Finish() override {
        // The frame's last block and its checksum may still wait behind the last byte handed out.
        uint8_t extra;
        if (Read(&extra, 1) != 0) throw EDamagedMember("Damaged member -- data expand past the size of the file");
        if (frameLeft_ != 0) ThrowDataEnded();
        if (in_.pos != in_.size || Refill()) ThrowDamaged();  // bytes after the end of the frame
        tables_.Stream = nullptr;
    }

private:
    static constexpr size_t kInputSize = 64 * 1024;

    bool Refill() {
        in_ = {input_.data(), source_.Read(input_.data(), input_.size()), 0};
        return in_.size != 0;
    }

    ZstdTables& tables_;
    TStream& source_;
    ZSTD_DCtx* context_ = nullptr;
    std::vector<uint8_t> input_;
    ZSTD_inBuffer in_{nullptr, 0, 0};
    size_t frameLeft_ = 1;  // 0 once the frame has ended
    bool needInput_ = true;
};

}  // namespace

std::unique_ptr<TStreamDecoder> OpenZstdStream(TCodecState& state, uint8_t slot, TStream& source) {
    return std::make_unique<ZstdStream>(state.TablesAt<ZstdTables>(slot), source);
}

void ExpandZstd(Engine& e, int32_t expandedSize) {
    ZSTD_DCtx& context = ContextOf(e);
    const int64_t bound = std::max<int32_t>(expandedSize, 0);
    int64_t produced = 0;
    size_t frameLeft = 1;  // what ZSTD_decompressStream says is still to come; 0: the frame ended
    bool anyInput = false;
    while (true) {
        if (e.SourcePos == e.SourceEnd && !RefillSourceBlock(e)) break;
        anyInput = true;
        ZSTD_inBuffer in{e.SourcePos, static_cast<size_t>(e.SourceEnd - e.SourcePos), 0};
        while (in.pos < in.size || frameLeft != 0) {
            if (e.DestPos == e.DestBuffer + kDestBlockSize) FlushDestBlock(e);
            ZSTD_outBuffer out{e.DestPos, static_cast<size_t>(e.DestBuffer + kDestBlockSize - e.DestPos), 0};
            if (frameLeft == 0) ThrowDamaged();  // bytes after the end of the frame
            frameLeft = ZSTD_decompressStream(&context, &out, &in);
            if (ZSTD_isError(frameLeft)) ThrowDamaged();
            e.DestPos += out.pos;
            produced += static_cast<int64_t>(out.pos);
            if (produced > bound) throw EDamagedMember("Damaged member -- data expand past the size of the file");
            // Input used up and nothing more to give from what it had.
            if (in.pos == in.size && out.pos < out.size) break;
        }
        e.SourcePos += in.pos;
    }
    if (e.Stopped) return;
    if (!anyInput && bound == 0) return;  // an empty member needs no frame
    if (frameLeft != 0 || produced != bound) ThrowDataEnded();
}

}  // namespace codec
