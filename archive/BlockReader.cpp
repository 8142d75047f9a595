#include "archive/BlockReader.h"

#include <algorithm>

#include "archive/CodecEngine.h"
#include "archive/Methods.h"
#include "archive/StreamDecoder.h"

namespace {

constexpr size_t kPassSize = 64 * 1024;

bool InStream(const TArchiveMember& member) { return member.Method == static_cast<uint8_t>(TMethod::Custom); }

[[noreturn]] void ThrowStreamFailed() {
    throw EDamagedMember("Damaged member -- the data of its block before it are damaged");
}

}  // namespace

bool IsBlockArchive(std::string_view compressId) {
    const TMethodRow* row = FindMethodById(compressId);
    return row && row->kind == TMethodKind::Block;
}

// The stream members' stored bytes one after another, the headers between them passed over.
class TBlockReader::TStreamSource final : public TStream {
public:
    TStreamSource(TStream& archive, const std::vector<TArchiveMember>& members) : archive_(archive) {
        for (const TArchiveMember& member : members)
            if (InStream(member) && member.StoredSize > 0) ranges_.push_back({member.DataOffset, member.StoredSize});
    }

    size_t Read(void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count && range_ < ranges_.size()) {
            const TRange& range = ranges_[range_];
            const int64_t left = range.size - taken_;
            if (left <= 0) {
                ++range_, taken_ = 0;
                continue;
            }
            archive_.Seek(range.offset + taken_, os::SeekOrigin::Begin);
            const size_t asked = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - done), left));
            const size_t n = std::min(archive_.Read(static_cast<char*>(buffer) + done, asked), asked);
            if (n == 0) break;  // the archive ends before its members' data do
            taken_ += static_cast<int64_t>(n), done += n;
        }
        return done;
    }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t, os::SeekOrigin) override { return -1; }

private:
    struct TRange {
        int64_t offset;
        int64_t size;
    };
    TStream& archive_;
    std::vector<TRange> ranges_;
    size_t range_ = 0;
    int64_t taken_ = 0;
};

TBlockReader::TBlockReader(TArchiveReader& reader, TStream& archive, std::vector<TArchiveMember> members,
                           TCodecState& state)
    : reader_(reader), archive_(archive), members_(std::move(members)), state_(state) {}

TBlockReader::~TBlockReader() = default;

void TBlockReader::Open() {
    int64_t total = 0;
    for (size_t i = 0; i < members_.size(); ++i)
        if (const TArchiveMember& member = members_[i]; InStream(member)) {
            lastInStream_ = i;
            // Only a block's own codec reads its members: a lock or a seal is no part of one.
            if (member.ExpandedSize < 0 || member.Locked || member.Sealed)
                throw EDamagedMember("Damaged member -- a member of a block that declares what no block holds");
            total += member.ExpandedSize;
        }
    source_ = std::make_unique<TStreamSource>(archive_, members_);
    const std::string& id = reader_.Head().CompressId;
    if (!IsBlockArchive(id)) throw EUnrecognizedCompressionMethod("Unrecognized compression method in header");
    // A block's row keeps its tables in its codec's slot, which also says which codec it is.
    const uint8_t slot = FindMethodById(id)->slot;
    if (slot == FindMethodById("ZST")->slot)
        decoder_ = codec::OpenZstdStream(state_, slot, *source_);
    else
        decoder_ = codec::OpenLzmaStream(state_, slot, *source_, total);
}

void TBlockReader::Expand(size_t index, TStream& dest) {
    if (index < next_ || index >= members_.size())
        throw EDamagedMember("Damaged member -- a member of a block asked for out of its order");
    while (next_ < index) Pass(next_, nullptr);
    const TArchiveMember& member = members_[index];
    if (!InStream(member)) {
        next_ = index + 1;
        // A block is of the new format throughout: its other members are held to their headers,
        // and none is locked or sealed.
        TExpandOptions held;
        held.StoredCheck = TStoredCheck::Always;
        reader_.Expand(member, dest, state_, held);
        return;
    }
    Pass(index, &dest);
}

// Decodes a stream member into `dest`, or drops it (null). What the destination raises is
// raised once the member has been decoded, so that the stream stays in step for the next.
void TBlockReader::Pass(size_t index, TStream* dest) {
    const TArchiveMember& member = members_[index];
    next_ = index + 1;
    if (!InStream(member)) return;
    if (failed_) ThrowStreamFailed();
    std::string destFailure;  // what writing raised, raised again once the stream has passed the member
    bool destFailed = false;
    uint32_t sum = 0;
    try {
        if (!decoder_) Open();
        if (member.ExpandedSize > 0 && buffer_.empty()) buffer_.resize(kPassSize);
        for (int64_t left = member.ExpandedSize; left > 0;) {
            const size_t n = decoder_->Read(buffer_.data(), static_cast<size_t>(std::min<int64_t>(left, kPassSize)));
            if (n == 0) codec::ThrowDataEnded();
            sum += codec::ByteSum(buffer_.data(), n);
            left -= static_cast<int64_t>(n);
            if (dest && !destFailed) try {
                    dest->WriteBuffer(buffer_.data(), n);
                } catch (const EWriteError& e) {
                    destFailed = true;
                    destFailure = e.Message();
                }
        }
        if (index == lastInStream_) decoder_->Finish();
    } catch (...) {
        failed_ = true;
        throw;
    }
    if (destFailed) throw EWriteError(destFailure);
    if (sum != member.Checksum) throw EBadChecksum("Bad checksum during expansion -- data may be invalid");
}
