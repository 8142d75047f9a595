/*
 * Unwraps the layout for the stream's initialiser list, so a misfit throws before its buffer is
 * allocated.
 */
#include "crypto/ChunkReader.h"

namespace chunks {

TChunkLayout LayoutOrDamaged(int64_t storedSize, uint32_t chunkSize) {
    const std::optional<TChunkLayout> layout = TChunkLayout::Of(storedSize, chunkSize);
    if (!layout) Damaged();
    return *layout;
}

}  // namespace chunks
