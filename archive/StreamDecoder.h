// The codecs behind the custom method read as streams: the decoded bytes of one zstd frame or
// one LZMA stream handed out as the caller asks for them, for a block whose members share one
// stream (archive/BlockReader.h). They keep their tables in the caller's TCodecState, in the
// slots of the members' own codecs: a run holds one zstd window and one LZMA dictionary,
// whichever way its members are packed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/Codec.h"

class TStream;

namespace codec {

class TStreamDecoder {
public:
    virtual ~TStreamDecoder() = default;
    // Up to `count` decoded bytes into `out`; fewer than asked only at the end of the stream.
    // Raises EDamagedMember for data that do not decode.
    virtual size_t Read(uint8_t* out, size_t count) = 0;
    // The stream must end where the last byte was read: its own end (and check), and no stored
    // byte after it. Raises EDamagedMember otherwise.
    virtual void Finish() = 0;
};

// `source` gives the stream's stored bytes; `expandedSize` is what the stream must decode to,
// which bounds the memory an LZMA stream is given.
std::unique_ptr<TStreamDecoder> OpenZstdStream(TCodecState& state, uint8_t slot, TStream& source);
std::unique_ptr<TStreamDecoder> OpenLzmaStream(TCodecState& state, uint8_t slot, TStream& source,
                                               int64_t expandedSize);

}  // namespace codec
