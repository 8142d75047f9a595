// Members of the custom method in an archive named "ZST": one zstd frame, with zstd's own
// checksum of the content, expanding to the member's declared size.
#include <algorithm>
#include <memory>

#include <zstd.h>

#include "archive/CodecEngine.h"
#include "archive/CodecLimits.h"

namespace codec {

namespace {

struct ZstdTables final : TMethodState {
    struct Free {
        void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
    };
    std::unique_ptr<ZSTD_DCtx, Free> Context;
};

[[noreturn]] void ThrowDamaged() { throw EDamagedMember("Damaged member -- its compressed data are not valid"); }

ZSTD_DCtx& ContextOf(Engine& e) {
    ZstdTables& tables = e.State->TablesAt<ZstdTables>(e.Slot);
    if (!tables.Context) {
        tables.Context.reset(ZSTD_createDCtx());
        if (!tables.Context) throw std::bad_alloc();
        // A frame that asks for a larger window is refused rather than given the memory.
        ZSTD_DCtx_setParameter(tables.Context.get(), ZSTD_d_windowLogMax, kMaxWindowLog);
    }
    ZSTD_DCtx_reset(tables.Context.get(), ZSTD_reset_session_only);
    return *tables.Context;
}

}  // namespace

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
