// A block: several files of one archive compressed as one stream, so that each file is coded
// with what came before it as its dictionary and pays the format's cost once, in its member
// header.
//
// An archive whose identifier is "ZSB" or "ZSN" (zstd), "LZB" or "LZN" (LZMA) is a block; the
// members of "ZSN" and "LZN" blocks share the beginnings of their names (archive/Methods.h),
// which TArchiveReader::List puts back together. The stored bytes of
// its members of the custom method (3), taken in archive order, are one stream: one zstd frame
// with its checksum, or the filter byte, the LZMA properties and an LZMA stream closed by its
// end marker, as a single "ZST" or "LZM" member holds them. Each such member is the next
// ExpandedSize bytes the stream gives, held to its checksum; where the writer cut the stream
// among the members' stored data says nothing about the files. Members of other methods are
// what they are in any archive, held to their size and checksum. A reader that knows no
// blocks takes the identifier for an unknown custom method and refuses the archive.
//
//   TBlockReader block(reader, reader.List(), state);
//   block.Expand(2, out);   // members 0 and 1 are decoded and dropped on the way
//
// Members are taken in rising order. A stream that fails costs the member where it failed and
// every later member of the stream (EDamagedMember); the members before it were proven by
// their own checksums as they were written.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "archive/ArchiveReader.h"

namespace codec {
class TStreamDecoder;
}

// Whether an archive of this identifier is a block.
bool IsBlockArchive(std::string_view compressId);

class TBlockReader {
public:
    // `members`: the archive's listing (TArchiveReader::List). Reads nothing yet.
    TBlockReader(TArchiveReader& reader, TStream& archive, std::vector<TArchiveMember> members, TCodecState& state);
    ~TBlockReader();
    TBlockReader(const TBlockReader&) = delete;
    TBlockReader& operator=(const TBlockReader&) = delete;

    const std::vector<TArchiveMember>& Members() const { return members_; }
    // Writes member `index` into `dest`. Raises EDamagedMember for a stream that does not give
    // the member's bytes, or a member asked for out of order; EBadChecksum for bytes that do
    // not match its checksum; the streams' own errors.
    void Expand(size_t index, TStream& dest);

private:
    class TStreamSource;
    void Open();
    void Pass(size_t index, TStream* dest);

    TArchiveReader& reader_;
    TStream& archive_;
    std::vector<TArchiveMember> members_;
    TCodecState& state_;
    std::unique_ptr<TStreamSource> source_;
    std::unique_ptr<codec::TStreamDecoder> decoder_;
    size_t next_ = 0;       // the first member not yet passed
    bool failed_ = false;   // the stream failed: no later member of it can be read
    size_t lastInStream_ = 0;  // the stream's last member, after which the stream must end
    std::vector<uint8_t> buffer_;  // one pass's decoded bytes, kept from member to member
};
