// Members of the custom method in an archive named "LZM": a filter byte and the LZMA
// properties (CodecLimits.h), then an LZMA stream ended by its end marker. Programs go
// through the x86 branch filter, which the decoded bytes pass on their way out: the
// dictionary holds them as the encoder saw them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include "Bra.h"
#include "LzmaDec.h"
}

#include "archive/CodecEngine.h"
#include "archive/CodecLimits.h"

namespace codec {

namespace {

void* Allocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
void Release(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kAllocator = {Allocate, Release};

struct LzmaTables final : TMethodState {
    CLzmaDec Decoder;
    std::vector<uint8_t> Dictionary;  // grows to what a member needs, never past the bound
    std::vector<uint8_t> Filtered;    // decoded bytes on their way through the branch filter
    LzmaTables() { LzmaDec_CONSTRUCT(&Decoder); }
    ~LzmaTables() override { LzmaDec_FreeProbs(&Decoder, &kAllocator); }
};

[[noreturn]] void ThrowDamaged() { throw EDamagedMember("Damaged member -- its compressed data are not valid"); }

// The next stored byte; false at the end of the input.
bool TakeByte(Engine& e, uint8_t& byte) {
    if (e.SourcePos == e.SourceEnd && !RefillSourceBlock(e)) return false;
    byte = *e.SourcePos++;
    return true;
}

// Decoded bytes, through the branch filter when there is one: it converts all but the last
// few, which wait for the bytes after them (or the end).
class Output {
public:
    Output(Engine& e, LzmaTables& tables, TBranchFilter filter) : e_(e), buffer_(tables.Filtered), filter_(filter) {
        buffer_.clear();
    }
    void Put(const uint8_t* data, size_t count) {
        if (filter_ == TBranchFilter::None) return WriteDestBytes(e_, data, count);
        buffer_.insert(buffer_.end(), data, data + count);
        uint8_t* start = buffer_.data();
        uint8_t* done = z7_BranchConvSt_X86_Dec(start, buffer_.size(), position_, &state_);
        const auto converted = static_cast<size_t>(done - start);
        WriteDestBytes(e_, start, converted);
        position_ += static_cast<uint32_t>(converted);
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(converted));
    }
    void Finish() {
        WriteDestBytes(e_, buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    Engine& e_;
    std::vector<uint8_t>& buffer_;
    TBranchFilter filter_;
    uint32_t position_ = 0;
    uint32_t state_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
};

}  // namespace

void ExpandLzma(Engine& e, int32_t expandedSize) {
    const auto bound = static_cast<size_t>(std::max<int32_t>(expandedSize, 0));
    uint8_t header[kLzmaHeaderSize];
    for (int i = 0; i < kLzmaHeaderSize; ++i)
        if (!TakeByte(e, header[i])) {
            if (e.Stopped || (i == 0 && bound == 0)) return;  // an empty member needs no stream
            ThrowDataEnded();
        }
    if (header[0] > static_cast<uint8_t>(TBranchFilter::X86)) ThrowDamaged();
    const auto filter = static_cast<TBranchFilter>(header[0]);
    CLzmaProps props;
    if (LzmaProps_Decode(&props, header + 1, LZMA_PROPS_SIZE) != SZ_OK) ThrowDamaged();
    // The whole member fits in a smaller window than the one it was written with; a member
    // larger than the bound must have been written with a window within it.
    if (props.dicSize > kMaxDictionarySize && bound > kMaxDictionarySize)
        throw EDamagedMember("Damaged member -- its data ask for more memory than a member may take");
    const size_t window = std::max<size_t>(std::min<size_t>(props.dicSize, bound), 4096);

    LzmaTables& tables = e.State->TablesAt<LzmaTables>(e.Slot);
    if (LzmaDec_AllocateProbs(&tables.Decoder, header + 1, LZMA_PROPS_SIZE, &kAllocator) != SZ_OK) ThrowDamaged();
    if (tables.Dictionary.size() < window) {
        tables.Dictionary.clear();
        tables.Dictionary.shrink_to_fit();  // never two windows at once
        tables.Dictionary.resize(window);
    }
    CLzmaDec& decoder = tables.Decoder;
    decoder.dic = tables.Dictionary.data();
    decoder.dicBufSize = window;
    LzmaDec_Init(&decoder);
    decoder.dicPos = 0;

    Output output(e, tables, filter);
    size_t produced = 0;
    ELzmaStatus status = LZMA_STATUS_NOT_FINISHED;
    while (status != LZMA_STATUS_FINISHED_WITH_MARK) {
        if (e.SourcePos == e.SourceEnd && !RefillSourceBlock(e)) {
            if (e.Stopped) return;
            ThrowDataEnded();
        }
        if (decoder.dicPos == window) decoder.dicPos = 0;
        // Never past the declared size: what would go further is damage, found when the
        // stream then holds no end marker there.
        const size_t limit = std::min(window, decoder.dicPos + (bound - produced));
        const size_t before = decoder.dicPos;
        SizeT taken = static_cast<SizeT>(e.SourceEnd - e.SourcePos);
        const SRes result = LzmaDec_DecodeToDic(&decoder, limit, e.SourcePos, &taken,
                                                produced == bound ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        e.SourcePos += taken;
        if (result != SZ_OK) ThrowDamaged();
        const size_t made = decoder.dicPos - before;
        output.Put(decoder.dic + before, made);
        produced += made;
        // A call that neither takes nor makes a byte never will: at the declared size the stream
        // wants to go on (or holds zeros where its end marker should be).
        if (taken == 0 && made == 0) throw EDamagedMember("Damaged member -- data expand past the size of the file");
    }
    output.Finish();
    // The end marker closes the stream: nothing may follow it.
    if (e.SourcePos != e.SourceEnd || RefillSourceBlock(e)) ThrowDamaged();
    if (produced != bound) ThrowDataEnded();
}

}  // namespace codec
