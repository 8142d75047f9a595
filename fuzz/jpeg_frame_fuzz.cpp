// What the program reads of a JPEG picture before the system's decoder sees it: the frame
// header walk must give a size within the bound or raise EJpegError, reading nothing past
// the bytes it is given.
#include <cstddef>
#include <cstdint>

#include "platform/picture/JpegFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TJpegFrame frame = ReadJpegFrame(data, size, uint64_t(1) << 20);
        if (frame.Width <= 0 || frame.Height <= 0 || uint64_t(frame.Width) * uint64_t(frame.Height) > (uint64_t(1) << 20))
            __builtin_trap();
    } catch (const EJpegError&) {
    }
    return 0;
}
