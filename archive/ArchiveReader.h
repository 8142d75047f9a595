// The archive reader: the one road from an archive's bytes to a member's bytes.
//
//   TArchiveReader reader(stream);           // any TStream: a file, a section of the package
//   reader.CheckHead();                       // magic, type and method identifier, or raises
//   for (const TArchiveMember& m : reader.List()) ...   // name, offsets, sizes, method, lock
//   reader.Expand(member, out, state, options);          // ONE member into a stream you opened
//
// The reader never opens, names or removes a file: where a member's bytes go is the caller's
// (extraction/MemberFile.h writes one to a file). The codec buffers and tables are the
// caller's TCodecState, made once and handed to every Expand. A stop asked for by the progress
// handler comes back as TExpandResult::Stopped; every fault is an exception.
//
// Plugging in:
//   - A new method: a row in the method table (archive/Methods.cpp) and a codec unit
//     (archive/Codec<Name>.cpp) that reads and writes through the engine (CodecEngine.h).
//     Nothing here changes.
//   - A stage in front of the codec (decryption, say): TExpandOptions::Stage gets the member's
//     stored bytes as a stream (TMemberSource) and gives back the stream the codec reads; its
//     Size() is what the codec takes. The codecs never know it is there. An encrypted member
//     (Sealed) expands only through a stage, which is read to its end.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveFormat.h"
#include "archive/Codec.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

TS_DECLARE_EXCEPTION(EInvalidHeader, Exception);
TS_DECLARE_EXCEPTION(EInvalidHeaderArchiveType, Exception);
TS_DECLARE_EXCEPTION(EUnrecognizedCompressionMethod, Exception);
TS_DECLARE_EXCEPTION(EInsufficientDiskSpace, Exception);
TS_DECLARE_EXCEPTION(EInvalidKey, Exception);
TS_DECLARE_EXCEPTION(EBadChecksum, Exception);
// EDamagedMember, raised for a coded member whose data end before its expanded size is
// reached or would expand past it, comes with the codec engine (archive/Codec.h).

// The archive header as it stands (unchecked).
struct TArchiveHead {
    bool MagicMatches = false;
    std::string CompressId;  // three characters
    int32_t TotalSize = 0;   // expansion stops once the members written reach it
    uint8_t ArchiveType = 0;
};

// One member as its header and name give it.
struct TArchiveMember {
    std::string Name;
    int64_t HeaderOffset = 0;  // where its member header starts
    int64_t DataOffset = 0;    // where its stored bytes start
    uint32_t FileDate = 0;     // MS-DOS packed local date and time
    int16_t Attributes = 0;
    int32_t ExpandedSize = 0;
    int32_t StoredSize = 0;
    uint8_t Method = 0;  // a TMethod when the table has a row for it
    uint32_t Checksum = 0;
    bool Locked = false;
    // Encrypted (its lock word says so): it expands only through a stage that opens it, and its
    // checksum is none (ArchiveFormat.h).
    bool Sealed = false;
};

// A method the caller expands itself: an archive identifier the table does not know, or
// "CUS" (TMethod::Custom).
struct TCustomMethod {
    // Whether the caller takes an identifier the table does not know; null: none is taken.
    std::function<bool(const std::string& compressId)> Recognize;
    // Reads the member's bytes from `source`, writes the expanded ones to `dest` and leaves
    // their byte sum in `checksum` (which starts at 0). Null: there is no custom method.
    std::function<void(TStream& dest, TStream& source, int32_t storedSize, int32_t expandedSize,
                       const std::string& compressId, uint32_t& checksum)>
        Expand;
};

// A stage stacked in front of the codec: from the member's stored bytes, the bytes its method
// expands. Giving back null leaves the stored bytes as they are. A plain function and its
// context rather than an interface or a std::function: the runtime's one stage then brings no
// table, type information or closure's copier.
class TMemberStage {
public:
    using TOpen = std::unique_ptr<TStream> (*)(const void* context, TStream& stored, const TArchiveMember& member);
    TMemberStage(TOpen open, const void* context) : open_(open), context_(context) {}
    // The stage holds its context by address: a copy would open through the original's.
    TMemberStage(const TMemberStage&) = delete;
    TMemberStage& operator=(const TMemberStage&) = delete;

    std::unique_ptr<TStream> Open(TStream& stored, const TArchiveMember& member) const {
        return open_(context_, stored, member);
    }

private:
    const TOpen open_;
    const void* const context_;
};

// A stage made of a callable, for callers that have a lambda at hand.
template <class F>
class TStageFunction final : public TMemberStage {
public:
    explicit TStageFunction(F open) : TMemberStage(&Call, this), call_(std::move(open)) {}

private:
    static std::unique_ptr<TStream> Call(const void* self, TStream& stored, const TArchiveMember& member) {
        return static_cast<const TStageFunction*>(self)->call_(stored, member);
    }
    F call_;
};

// Whether a stored member's data are held to its header: its checksum (the byte sum the builder
// writes) and its size (stored as declared). Other writers may have left the field 0, and
// members of method 0 were never tested, so only a package that says it was built so asks for it.
enum class TStoredCheck {
    None,       // as always: copied as they come
    WhenGiven,  // tested when the checksum field is not 0
    Always,
};

struct TExpandOptions {
    uint32_t Key = 0;  // 0: no key; a locked member needs the right one
    TStoredCheck StoredCheck = TStoredCheck::None;
    TCodecEvents Events;
    const TMemberStage* Stage = nullptr;  // not owned
    const TCustomMethod* Custom = nullptr;
};

// The method number an archive header's identifier stands for (0 for "NON"); raises
// EUnrecognizedCompressionMethod for one that neither the table nor `custom` takes.
int RecognizeMethod(const std::string& compressId, const TCustomMethod* custom = nullptr);

// The stored bytes of one member: a window of the archive stream, read-only.
class TMemberSource final : public TStream {
public:
    TMemberSource(TStream& archive, int64_t offset, int32_t size);
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override;
    int64_t Size() override { return size_; }

private:
    TStream& archive_;
    int64_t offset_;
    int64_t size_;
    int64_t position_ = 0;
};

class TArchiveReader {
public:
    explicit TArchiveReader(TStream& archive) : archive_(archive) {}

    // The header as it stands; a stream too short for one gives an empty head.
    const TArchiveHead& Head();
    // The header, checked as expansion needs it: EInvalidHeader when it is cut short or its
    // magic differs, EInvalidHeaderArchiveType for a type other than 1, and
    // EUnrecognizedCompressionMethod for an identifier that neither the table nor `custom`
    // takes. Gives the method number of the identifier (0 for "NON").
    int CheckHead(const TCustomMethod* custom = nullptr);
    // The members in archive order: each header is read at the end of the member before it.
    // A header or name cut short, a negative name length or stored size ends the list, and an
    // archive shorter than a header and one member header lists nothing. In a block whose
    // names share their beginnings (archive/Methods.h), a name taking more of the one before
    // than there is ends it too. Never raises for what the archive holds.
    std::vector<TArchiveMember> List();
    // Expands one member of List() into `dest`: the lock against the key, the method's codec
    // (or a copy, or the custom handler), then the checksum. Raises EInvalidKey, EBadChecksum,
    // EDamagedMember, the stream's own read and write errors; a method number without a row
    // writes nothing and fails its checksum.
    TExpandResult Expand(const TArchiveMember& member, TStream& dest, TCodecState& state,
                         const TExpandOptions& options = {});

private:
    TStream& archive_;
    bool headRead_ = false;
    TArchiveHead head_;
};
