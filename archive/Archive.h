// The archive component: lists the members of an archive and expands chosen members into
// files, with the checksum, lock, free-space and folder handling around each member.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "archive/Codec.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

class TStream;
namespace archive_format {
struct MemberHeader;
}

TS_DECLARE_EXCEPTION(EInvalidHeader, Exception);
TS_DECLARE_EXCEPTION(EInvalidHeaderArchiveType, Exception);
TS_DECLARE_EXCEPTION(EUnrecognizedCompressionMethod, Exception);
TS_DECLARE_EXCEPTION(EInsufficientDiskSpace, Exception);
TS_DECLARE_EXCEPTION(EInvalidKey, Exception);
TS_DECLARE_EXCEPTION(EBadChecksum, Exception);

// What a path is offered to OnCheckFile for.
enum TCProcessMode { cmCompress = 0, cmExpand = 1, cmDelete = 2 };

using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;
using TRecognizeEvent = std::function<void(const std::string& CompressID, bool& recognized)>;
// Reads exactly Sourcesize bytes from source, writes the expanded bytes to dest and leaves
// their byte sum in checksum (which starts at 0).
using TExpandEvent = std::function<void(TStream& dest, TStream& source, int32_t Sourcesize, int32_t Destsize,
                                        const std::string& CompressID, uint32_t& checksum)>;
// Expands a member by other means than the archive's own (an encrypted member), given its
// header, from `source` standing at its data into `dest`; false leaves it to the archive.
using TMemberExpandEvent =
    std::function<bool(TStream& dest, TStream& source, const archive_format::MemberHeader& header)>;
// TShowProgressEvent and TPauseEvent come with the codec engine (archive/Codec.h), and so does
// EDamagedMember, raised for a coded member whose data end before its expanded size is
// reached or would expand past it.

// What listing learns of one member; attached to the member's name in the caller's list,
// which owns it.
class TArchiveMemberInfo : public TObject {
public:
    int32_t FileDate = 0;
    int16_t Attributes = 0;
    int32_t ExpandedSize = 0;
    int32_t StoredSize = 0;
    uint8_t Method = 0;
    uint32_t Checksum = 0;
    int32_t HeaderOffset = 0;
    bool Locked = false;
};

class TArchive {
public:
    TArchive() = default;
    virtual ~TArchive() = default;

    // A non-empty folder always ends with a backslash once set.
    const std::string& TargetPath() const { return targetPath_; }
    void SetTargetPath(const std::string& path);

    bool StorePath = true;  // kept for the stored form; listing and expansion ignore it
    bool MakeDirectories = false;
    bool ExceptionOnFileError = false;
    uint32_t Key = 0;  // 0: no key
    TFilenameCheckEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TExpandEvent OnExpand;
    TShowProgressEvent OnShowProgress;
    // Pause points of coded members (after each refill, before each block write): where a
    // caller that must stay responsive gives up its time slice. Nothing is done there unless set.
    TPauseEvent OnPause;
    // Offered every member that expands into a file, before the archive's own means. A member
    // that says it is encrypted and that this leaves to the archive is damaged.
    TMemberExpandEvent OnExpandMember;

    // Appends each member's stored name with its TArchiveMemberInfo to list.
    void ListArchiveFiles(const std::string& archiveFileName, TStringList& list);
    void ListArchiveStream(TStream& stream, TStringList& list);
    // Expands the members named in list (every member when list is null); on normal return
    // the list holds the output paths written, in archive order. Members follow each other as
    // listing finds them: after each one the next header is read at its data's start plus its
    // stored size. A member that fails leaves no file at its output path and leaves a file
    // that stood there untouched.
    void ExpandArchiveFiles(const std::string& archiveFileName, TStringList* list);
    void ExpandArchiveStream(TStream& stream, TStringList* list);

    // Method number of an archive identifier; raises EUnrecognizedCompressionMethod.
    int RecognizeMethod(const std::string& compressId);
    // Free bytes for a file at path, counting the file already there (`standing`: whether
    // one is, when the caller knows).
    int64_t AvailableSpaceFor(const std::string& path);
    int64_t AvailableSpaceFor(const std::string& path, bool standing);
    // Creates the folder and any missing parents (EInOutError when one cannot be made).
    void MakeDirectoryPath(const std::string& folder);
    void ExpandMember(TStream& dest, TStream& source, int32_t storedSize, int32_t expandedSize, uint32_t checksum,
                      int method, const std::string& compressId, bool locked);

protected:
    // Free bytes of a drive (1 = A:, 0 = current), -1 when unknown.
    virtual int64_t DriveFreeBytes(int drive);

private:
    bool ExpandToFile(TStream& archive, const archive_format::MemberHeader& header, const std::string& compressId,
                      const std::string& path, bool replacing);

    std::string targetPath_;
};
