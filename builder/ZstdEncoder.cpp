#include <memory>
#include <string>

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

}  // namespace

std::string EncodeZstd(std::string_view data, int level) {
    std::unique_ptr<ZSTD_CCtx, FreeContext> context(ZSTD_createCCtx());
    if (!context) throw std::bad_alloc();
    Set(context.get(), ZSTD_c_compressionLevel, level);
    Set(context.get(), ZSTD_c_checksumFlag, 1);
    Set(context.get(), ZSTD_c_contentSizeFlag, 1);
    // The runtime takes no larger window (its memory bound); the top levels would use more.
    const ZSTD_compressionParameters chosen = ZSTD_getCParams(level, data.size(), 0);
    if (static_cast<int>(chosen.windowLog) > codec::kMaxWindowLog) Set(context.get(), ZSTD_c_windowLog, codec::kMaxWindowLog);
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t size = ZSTD_compress2(context.get(), out.data(), out.size(), data.data(), data.size());
    if (ZSTD_isError(size)) throw EBuildError(std::string("zstd could not compress: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}
