/*
 * Compresses data into zstd frames whose window stays within what the runtime accepts. MakeContext
 * prepares a context with the settings both encoders share. EncodeZstd then compresses one buffer
 * in a single call, while EncodeZstdStream feeds several parts through one frame and may widen the
 * window first. Errors from zstd surface as EBuildError.
 */
#include <memory>
#include <string>
#include <vector>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getCParams: the window a level would take
#include <zstd.h>

#include "archive/CodecLimits.h"
#include "builder/BuildError.h"
#include "builder/Encoders.h"

namespace {

struct FreeContext {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

void Set(ZSTD_CCtx* context, ZSTD_cParameter parameter, int value) {
    if (ZSTD_isError(ZSTD_CCtx_setParameter(context, parameter, value)))
        throw EBuildError("zstd refused a setting of the builder's");
}


using Context = std::unique_ptr<ZSTD_CCtx, FreeContext>;

Context MakeContext(int level, size_t size) {
    Context context(ZSTD_createCCtx());
    if (!context) throw std::bad_alloc();
    Set(context.get(), ZSTD_c_compressionLevel, level);
    Set(context.get(), ZSTD_c_checksumFlag, 1);
    Set(context.get(), ZSTD_c_contentSizeFlag, 1);
    // The runtime takes no larger window (its memory bound); the top levels would use more.
    const ZSTD_compressionParameters chosen = ZSTD_getCParams(level, size, 0);
    // Set only when the level's own choice exceeds the bound; otherwise zstd keeps its choice for
    // this level and size.
    if (static_cast<int>(chosen.windowLog) > codec::kMaxWindowLog) Set(context.get(), ZSTD_c_windowLog, codec::kMaxWindowLog);
    return context;
}

}  // namespace

// The outputs joined in order form one frame. out[i] holds what zstd released while part i was
// fed, so it may be empty and cannot be decoded by itself.
std::vector<std::string> EncodeZstdStream(const std::vector<std::string_view>& parts, int level) {
    size_t total = 0;
    for (std::string_view part : parts) total += part.size();
    Context context = MakeContext(level, total);
    // A block is compressed once for many downloads: its window takes what the runtime allows
    // when the block is larger than the level's own.
    int windowLog = 10;
    while (windowLog < codec::kMaxWindowLog && (size_t(1) << windowLog) < total) ++windowLog;
    // The loop found the smallest power of two that holds the total: 3,000,000 bytes need 22
    // (4,194,304), unless kMaxWindowLog is lower. This line can only widen the window.
    if (windowLog > static_cast<int>(ZSTD_getCParams(level, total, 0).windowLog)) Set(context.get(), ZSTD_c_windowLog, windowLog);
    if (ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context.get(), total))) throw EBuildError("zstd refused the block's size");
    std::vector<std::string> out(parts.size());
    std::string buffer(ZSTD_CStreamOutSize(), '\0');
    for (size_t i = 0; i < parts.size(); ++i) {
        const ZSTD_EndDirective mode = i + 1 == parts.size() ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer in{parts[i].data(), parts[i].size(), 0};
        // left starts at 1 so that an empty last part still enters the loop and closes the frame.
        // With ZSTD_e_end, zstd returns 0 once everything is flushed.
        for (size_t left = 1; in.pos < in.size || (mode == ZSTD_e_end && left != 0);) {
            ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
            left = ZSTD_compressStream2(context.get(), &o, &in, mode);
            if (ZSTD_isError(left)) throw EBuildError(std::string("zstd could not compress: ") + ZSTD_getErrorName(left));
            out[i].append(buffer.data(), o.pos);
        }
    }
    return out;
}

std::string EncodeZstd(std::string_view data, int level) {
    Context context = MakeContext(level, data.size());
    // At ZSTD_compressBound's size the output cannot run out of room; the surplus is cut off
    // afterwards.
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t size = ZSTD_compress2(context.get(), out.data(), out.size(), data.data(), data.size());
    if (ZSTD_isError(size)) throw EBuildError(std::string("zstd could not compress: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}
