#include "archive/ArchiveReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/CodecEngine.h"
#include "archive/Methods.h"

using namespace archive_format;

namespace {

// Reads a member header and its name at the stream's position. False ends the member list: an
// incomplete header or name, and also a negative name length or stored size, which no
// well-formed archive holds (a negative stored size would walk the stream backwards). With
// `previous`, the name as stored takes its first byte's count of bytes from that name; one
// that takes more than it has, or has no such byte, ends the list too.
bool ReadMemberHeader(TStream& stream, TArchiveMember& member, const std::string* previous) {
    unsigned char raw[kMemberHeaderSize];
    member.HeaderOffset = stream.Position();
    if (stream.Read(raw, sizeof raw) != sizeof raw) return false;
    const MemberHeader header = DecodeMemberHeader(raw);
    const int64_t nameLength = header.nameLength;
    if (nameLength < 0 || header.storedSize < 0) return false;
    // Size nothing by a header value before the stream shows it can hold it.
    if (nameLength > stream.Size() - stream.Position()) return false;
    member.Name.assign(static_cast<size_t>(nameLength), '\0');
    if (stream.Read(member.Name.data(), member.Name.size()) != member.Name.size()) return false;
    if (previous) {
        if (member.Name.empty()) return false;
        const size_t shared = static_cast<uint8_t>(member.Name[0]);
        if (shared > previous->size()) return false;
        member.Name.replace(0, 1, *previous, 0, shared);
    }
    member.DataOffset = member.HeaderOffset + kMemberHeaderSize + nameLength;
    member.FileDate = header.fileDate;
    member.Attributes = header.attributes;
    member.ExpandedSize = header.expandedSize;
    member.StoredSize = header.storedSize;
    member.Method = header.method;
    member.Checksum = header.checksum;
    member.Locked = header.lockWord > 0;
    member.Sealed = header.lockWord == kEncryptedLockWord;
    return true;
}

// A stored member's bytes held to its header: summed on the way. In pieces big enough for few
// calls into the system and small enough to stay in the processor's cache.
uint32_t CopySummed(TStream& dest, TStream& source, int64_t count) {
    constexpr size_t kChunk = 256 * 1024;
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(count, kChunk)));
    uint32_t sum = 0;
    while (count > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(buffer.size())));
        source.ReadBuffer(buffer.data(), n);
        sum += codec::ByteSum(reinterpret_cast<const uint8_t*>(buffer.data()), n);
        dest.WriteBuffer(buffer.data(), n);
        count -= static_cast<int64_t>(n);
    }
    return sum;
}

}  // namespace

TMemberSource::TMemberSource(TStream& archive, int64_t offset, int32_t size)
    : archive_(archive), offset_(offset), size_(std::max<int32_t>(size, 0)) {}

size_t TMemberSource::Read(void* buffer, size_t count) {
    const int64_t left = size_ - position_;
    if (left <= 0) return 0;
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), left));
    size_t n = archive_.Read(buffer, count);
    if (n > count) n = count;  // a stream that claims more than it was asked for
    position_ += static_cast<int64_t>(n);
    return n;
}

int64_t TMemberSource::Seek(int64_t offset, os::SeekOrigin origin) {
    int64_t target = offset;
    if (origin == os::SeekOrigin::Current) target += position_;
    if (origin == os::SeekOrigin::End) target += size_;
    target = std::clamp<int64_t>(target, 0, size_);
    if (target != position_) archive_.Seek(offset_ + target, os::SeekOrigin::Begin);
    position_ = target;
    return position_;
}

const TArchiveHead& TArchiveReader::Head() {
    if (headRead_) return head_;
    headRead_ = true;
    archive_.Seek(0, os::SeekOrigin::Begin);
    unsigned char raw[kArchiveHeaderSize];
    if (archive_.Read(raw, sizeof raw) != sizeof raw) return head_;
    const ArchiveHeader header = DecodeArchiveHeader(raw);
    head_.MagicMatches = std::memcmp(header.magic, kMagic, sizeof kMagic) == 0;
    head_.CompressId.assign(header.compressId, 3);
    head_.TotalSize = header.totalSize;
    head_.ArchiveType = header.archiveType;
    return head_;
}

int TArchiveReader::CheckHead(const TCustomMethod* custom) {
    const TArchiveHead& head = Head();
    if (!head.MagicMatches) throw EInvalidHeader("Can't recognize compressed file header");
    if (head.ArchiveType != kSingleArchiveType)
        throw EInvalidHeaderArchiveType("Expand can't handle caSingle archive type in compressed header");
    return RecognizeMethod(head.CompressId, custom);
}

int RecognizeMethod(const std::string& compressId, const TCustomMethod* custom) {
    const TMethodRow* row = FindMethodById(compressId);
    if (row && (row->kind == TMethodKind::Codec || row->kind == TMethodKind::Block)) return static_cast<int>(row->method);
    int result = 0;
    if (custom && custom->Expand) {
        if (row && row->kind == TMethodKind::Caller)
            result = static_cast<int>(row->method);
        else if (custom->Recognize && custom->Recognize(compressId))
            result = static_cast<int>(TMethod::Custom);
    }
    if (result == 0 && !(row && row->kind == TMethodKind::Copy))
        throw EUnrecognizedCompressionMethod("Unrecognized compression method in header");
    return result;
}

std::vector<TArchiveMember> TArchiveReader::List() {
    std::vector<TArchiveMember> members;
    if (archive_.Size() < kArchiveHeaderSize + kMemberHeaderSize) return members;
    const TMethodRow* row = FindMethodById(Head().CompressId);
    const bool sharedNames = Head().MagicMatches && row && row->sharedNames;
    archive_.Seek(kArchiveHeaderSize, os::SeekOrigin::Begin);
    TArchiveMember member;
    std::string previous;
    while (ReadMemberHeader(archive_, member, sharedNames ? &previous : nullptr)) {
        members.push_back(member);
        if (sharedNames) previous = member.Name;
        archive_.Seek(member.DataOffset + member.StoredSize, os::SeekOrigin::Begin);
    }
    return members;
}

TExpandResult TArchiveReader::Expand(const TArchiveMember& member, TStream& dest, TCodecState& state,
                                     const TExpandOptions& options) {
    if (member.Locked && options.Key == 0) throw EInvalidKey("File locked -- valid key required");
    if (const TMethodRow* row = FindMethod(member.Method, Head().CompressId); row && row->kind == TMethodKind::Block)
        throw EDamagedMember("A member of a block, which only its block reads");
    // Read before the stream is set at the member's data: the header may not have been yet.
    const std::string compressId = Head().CompressId;
    archive_.Seek(member.DataOffset, os::SeekOrigin::Begin);
    TMemberSource stored(archive_, member.DataOffset, member.StoredSize);
    std::unique_ptr<TStream> staged = options.Stage ? options.Stage->Open(stored, member) : nullptr;
    // Its stored bytes are ciphertext: taken as they are, they would pass for the file.
    if (member.Sealed && !staged) throw EDamagedMember("An encrypted member that nothing here can open");
    TStream& input = staged ? *staged : stored;
    const auto inputSize = static_cast<int32_t>(std::min<int64_t>(input.Size(), INT32_MAX));

    const TMethodRow* row = FindMethod(member.Method, compressId);
    const TMethodKind kind = row ? row->kind : TMethodKind::Caller;
    // A codec never reaches a negative size: its stored bytes would be taken for an empty file.
    if (member.ExpandedSize < 0 && (member.Sealed || (row && kind == TMethodKind::Codec)))
        throw EDamagedMember("A member that declares a negative size");
    // An encrypted member is the builder's: a copy of its declared size, or a codec's data.
    if (member.Sealed && !(row && (kind == TMethodKind::Codec ||
                                   (kind == TMethodKind::Copy && inputSize == member.ExpandedSize))))
        throw EDamagedMember("An encrypted member of another size or method than it declares");
    const bool heldToHeader = !member.Sealed && row && kind == TMethodKind::Copy &&
                              (options.StoredCheck == TStoredCheck::Always ||
                               (options.StoredCheck == TStoredCheck::WhenGiven && member.Checksum != 0));
    uint32_t computed = 0;
    TExpandResult result = TExpandResult::Done;
    if (row && kind == TMethodKind::Copy) {
        if (heldToHeader && inputSize != member.ExpandedSize)
            throw EBadChecksum("Bad checksum during expansion -- data may be invalid");
        if (heldToHeader)
            computed = CopySummed(dest, input, inputSize);
        else if (inputSize > 0)
            dest.CopyFrom(input, inputSize);
    } else if (row && kind == TMethodKind::Codec) {
        result = RunCodec(state, options.Events, dest, input, inputSize, member.ExpandedSize, *row, computed, true);
    } else if (row && options.Custom && options.Custom->Expand) {
        options.Custom->Expand(dest, input, inputSize, member.ExpandedSize, compressId, computed);
    }
    if (result == TExpandResult::Stopped) return result;
    if (member.Sealed) {
        // Its stage has authenticated every byte the method took; the rest is read too, so that
        // the whole member has, and it keeps no checksum to test.
        char rest[4096];
        while (input.Read(rest, sizeof rest) > 0) {
        }
        return result;
    }
    if ((kind != TMethodKind::Copy || heldToHeader) && computed != member.Checksum) {
        if (!member.Locked) throw EBadChecksum("Bad checksum during expansion -- data may be invalid");
        if (static_cast<uint32_t>(computed + options.Key) != member.Checksum)
            throw EInvalidKey("File locked -- valid key required");
    }
    return result;
}
