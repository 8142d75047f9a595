// The JPEG decoder on arbitrary bytes: it must either deliver a picture or raise EJpegError,
// and never allocate for more pixels than the limit allows.
#include <cstddef>
#include <cstdint>

#include "platform/picture/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TBgrImage image = DecodeJpeg(data, size, uint64_t(1) << 20);
        if (image.Pixels.size() != image.Stride * size_t(image.Height)) __builtin_trap();
    } catch (const EJpegError&) {
    }
    return 0;
}
