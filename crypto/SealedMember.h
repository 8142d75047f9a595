// Expands an encrypted member: its chunks are opened one by one and the plain bytes go through
// the member's method like any member's stored bytes. Every chunk must authenticate, also those
// the method did not need, and the output must be the member's expanded size exactly.
#pragma once
#include <cstdint>

#include "archive/Codec.h"
#include "crypto/ChunkReader.h"

class TStream;

namespace chunks {

// `source` stands at the member's stored data. Raises EDamagedMember (a chunk that does not
// authenticate, data cut short), EDamagedMember (a method the data do not decode by, another
// size than declared) or the stream errors of `dest`. What reached `dest` before a failure is
// not to be kept.
void ExpandSealedMember(const TCodecEvents& events, TStream& dest, TStream& source, int32_t storedSize,
                        int32_t expandedSize, int method, uint32_t chunkSize, const TChunkOpener& opener,
                        const TChunkBinding& binding);

}  // namespace chunks
