// Any bytes expand through the codecs behind the custom method ("ZST" and "LZM", chosen by the
// first byte) for any declared size (the next three bytes) without writing a byte past the
// declared size, held to it or not, and end either with exactly that many bytes or in
// EDamagedMember. One state serves every input, as in a run. The builder's output for the rest
// of the input expands back to it.
#include <cstdint>
#include <string>

#include "archive/Codec.h"
#include "archive/Methods.h"
#include "builder/Encoders.h"
#include "platform/Stream.h"

namespace {

TCodecState& State() {
    static TCodecState state;
    return state;
}

// Expands `stored` as a member of the custom method named `id` declaring `declared` bytes.
bool Expand(const char* id, const std::string& stored, int32_t declared, bool exactSize, std::string& output) {
    const TMethodRow* row = FindMethod(3, id);
    if (!row || !row->codec) __builtin_trap();
    TMemoryStream source(stored), dest;
    uint32_t checksum = 0;
    bool whole = true;
    try {
        RunCodec(State(), {}, dest, source, static_cast<int32_t>(stored.size()), declared, *row, checksum, exactSize);
    } catch (const EDamagedMember&) {
        whole = false;
    }
    output = dest.Data();
    if (static_cast<int64_t>(output.size()) > declared) __builtin_trap();
    if (whole && static_cast<int64_t>(output.size()) != declared) __builtin_trap();
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const char* id = data[0] & 1 ? "LZM" : "ZST";
    const int32_t declared = static_cast<int32_t>(data[1] | data[2] << 8 | (data[3] & 0x0F) << 16);
    const std::string stored(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string output;
    Expand(id, stored, declared, false, output);
    Expand(id, stored, declared, true, output);

    const std::string encoded = data[0] & 1 ? EncodeLzma(stored, 0, data[0] & 2) : EncodeZstd(stored, 1);
    if (!Expand(id, encoded, static_cast<int32_t>(stored.size()), true, output) || output != stored) __builtin_trap();
    return 0;
}
