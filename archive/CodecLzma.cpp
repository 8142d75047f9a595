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
#include "archive/StreamDecoder.h"
#include "platform/Stream.h"

namespace codec {

namespace {

void* Allocate(ISzAllocPtr, size_t size) { return std::malloc(size); }
void Release(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kAllocator = {Allocate, Release};

struct LzmaTables final : TMethodState {
    CLzmaDec Decoder;
    std::vector<uint8_t> Dictionary;  // grows to what a member needs, never past the bound
    std::vector<uint8_t> Filtered;    // decoded bytes on their way through the branch filter
    const void* Stream = nullptr;     // the stream decoder the tables belong to; null: a member's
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

// Reads the header (the filter byte and the LZMA properties) and readies the tables for a
// stream that decodes to `bound` bytes; gives the window.
size_t Prepare(LzmaTables& tables, const uint8_t (&header)[kLzmaHeaderSize], uint64_t bound, const void* stream,
               TBranchFilter& filter) {
    tables.Stream = stream;
    if (header[0] > static_cast<uint8_t>(TBranchFilter::X86)) ThrowDamaged();
    filter = static_cast<TBranchFilter>(header[0]);
    CLzmaProps props;
    if (LzmaProps_Decode(&props, header + 1, LZMA_PROPS_SIZE) != SZ_OK) ThrowDamaged();
    // The whole member fits in a smaller window than the one it was written with; a member
    // larger than the bound must have been written with a window within it.
    if (props.dicSize > kMaxDictionarySize && bound > kMaxDictionarySize)
        throw EDamagedMember("Damaged member -- its data ask for more memory than a member may take");
    const size_t window = static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(props.dicSize, bound), 4096));
    if (LzmaDec_AllocateProbs(&tables.Decoder, header + 1, LZMA_PROPS_SIZE, &kAllocator) != SZ_OK) ThrowDamaged();
    if (tables.Dictionary.size() < window) {
        tables.Dictionary.clear();
        tables.Dictionary.shrink_to_fit();  // never two windows at once
        tables.Dictionary.resize(window);
    }
    tables.Decoder.dic = tables.Dictionary.data();
    tables.Decoder.dicBufSize = window;
    LzmaDec_Init(&tables.Decoder);
    tables.Decoder.dicPos = 0;
    return window;
}

// One stream, read as the caller asks: its stored bytes come from `source` in pieces, and the
// decoded bytes wait in `Filtered` until the branch filter (when there is one) has seen them.
class LzmaStream final : public TStreamDecoder {
public:
    LzmaStream(LzmaTables& tables, TStream& source, int64_t expandedSize)
        : tables_(tables), source_(source), input_(kInputSize), bound_(static_cast<uint64_t>(std::max<int64_t>(expandedSize, 0))) {
        uint8_t header[kLzmaHeaderSize];
        for (uint8_t& byte : header)
            if (!Take(byte)) ThrowDataEnded();
        window_ = Prepare(tables, header, bound_, this, filter_);
        tables_.Filtered.clear();
    }

    size_t Read(uint8_t* out, size_t count) override {
        std::vector<uint8_t>& pending = tables_.Filtered;
        size_t made = 0;
        while (made < count) {
            if (ready_ > handed_) {
                const size_t n = std::min(count - made, ready_ - handed_);
                std::memcpy(out + made, pending.data() + handed_, n);
                handed_ += n, made += n;
                continue;
            }
            if (ended_) break;
            Decode();
        }
        return made;
    }

    void Finish() override {
        while (!ended_ && ready_ == handed_) Decode();
        if (ready_ > handed_) throw EDamagedMember("Damaged member -- data expand past the size of the file");
        if (at_ != end_ || Refill()) ThrowDamaged();  // the end marker closes the stream
        tables_.Stream = nullptr;
    }

private:
    static constexpr size_t kInputSize = 64 * 1024;
    // Decoded at one go at most: what waits for the reader stays small.
    static constexpr size_t kStep = 256 * 1024;

    bool Refill() {
        at_ = input_.data();
        end_ = at_ + source_.Read(input_.data(), input_.size());
        return at_ != end_;
    }
    bool Take(uint8_t& byte) {
        if (at_ == end_ && !Refill()) return false;
        byte = *at_++;
        return true;
    }

    // Decodes the next stretch onto the pending bytes and lets the filter convert what it can.
    void Decode() {
        if (tables_.Stream != this) ThrowDamaged();  // another member took the tables meanwhile
        std::vector<uint8_t>& pending = tables_.Filtered;
        if (handed_ == pending.size()) pending.clear(), ready_ = handed_ = 0;
        CLzmaDec& decoder = tables_.Decoder;
        if (at_ == end_ && !Refill()) ThrowDataEnded();
        if (decoder.dicPos == window_) decoder.dicPos = 0;
        const uint64_t left = bound_ - produced_;
        const size_t limit = decoder.dicPos + static_cast<size_t>(std::min<uint64_t>({window_ - decoder.dicPos, left, kStep}));
        const size_t before = decoder.dicPos;
        SizeT taken = static_cast<SizeT>(end_ - at_);
        ELzmaStatus status = LZMA_STATUS_NOT_FINISHED;
        const SRes result = LzmaDec_DecodeToDic(&decoder, limit, at_, &taken, left == 0 ? LZMA_FINISH_END : LZMA_FINISH_ANY,
                                                &status);
        at_ += taken;
        if (result != SZ_OK) ThrowDamaged();
        const size_t made = decoder.dicPos - before;
        if (made != 0) {
            const size_t at = pending.size();
            pending.resize(at + made);
            std::memcpy(pending.data() + at, decoder.dic + before, made);
        }
        produced_ += made;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            ended_ = true;
            ready_ = pending.size();  // the last few bytes have nothing after them to wait for
        } else if (taken == 0 && made == 0) {
            // At the declared size the stream wants to go on, or holds zeros where its end
            // marker should be: either way it never ends.
            throw EDamagedMember("Damaged member -- data expand past the size of the file");
        } else if (filter_ == TBranchFilter::None) {
            ready_ = pending.size();
        } else {
            uint8_t* from = pending.data() + ready_;
            uint8_t* done = z7_BranchConvSt_X86_Dec(from, pending.size() - ready_, position_, &state_);
            const auto converted = static_cast<size_t>(done - from);
            position_ += static_cast<uint32_t>(converted);
            ready_ += converted;
        }
    }

    LzmaTables& tables_;
    TStream& source_;
    std::vector<uint8_t> input_;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t bound_;
    uint64_t produced_ = 0;
    size_t window_ = 0;
    TBranchFilter filter_ = TBranchFilter::None;
    uint32_t position_ = 0;
    uint32_t state_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
    size_t ready_ = 0;   // pending bytes the filter has let through
    size_t handed_ = 0;  // of those, already read
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<TStreamDecoder> OpenLzmaStream(TCodecState& state, uint8_t slot, TStream& source, int64_t expandedSize) {
    return std::make_unique<LzmaStream>(state.TablesAt<LzmaTables>(slot), source, expandedSize);
}

void ExpandLzma(Engine& e, int32_t expandedSize) {
    const auto bound = static_cast<size_t>(std::max<int32_t>(expandedSize, 0));
    uint8_t header[kLzmaHeaderSize];
    for (int i = 0; i < kLzmaHeaderSize; ++i)
        if (!TakeByte(e, header[i])) {
            if (e.Stopped || (i == 0 && bound == 0)) return;  // an empty member needs no stream
            ThrowDataEnded();
        }
    LzmaTables& tables = e.State->TablesAt<LzmaTables>(e.Slot);
    TBranchFilter filter;
    const size_t window = Prepare(tables, header, bound, nullptr, filter);
    CLzmaDec& decoder = tables.Decoder;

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
