#include "archive/Codec.h"

// Placeholder until the run-length and LZH expanders land: expands nothing.
void RunCodec(const TShowProgressEvent&, TStream&, TStream&, int32_t, int32_t, int, uint32_t& checksum) {
    checksum = 0;
}
