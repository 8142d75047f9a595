// The archive component: lists the members of an archive file and expands chosen members into
// files, with the checksum, lock, free-space and folder handling around each member. A thin
// layer over the archive reader (archive/ArchiveReader.h), which it lists and expands through,
// and over MemberFile.h, which writes each member's file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "archive/ArchiveReader.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

class TStream;

// What a path is offered to OnCheckFile for.
enum TCProcessMode { cmCompress = 0, cmExpand = 1, cmDelete = 2 };

using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;
using TRecognizeEvent = std::function<void(const std::string& CompressID, bool& recognized)>;
// Reads exactly Sourcesize bytes from source, writes the expanded bytes to dest and leaves
// their byte sum in checksum (which starts at 0).
using TExpandEvent = std::function<void(TStream& dest, TStream& source, int32_t Sourcesize, int32_t Destsize,
                                        const std::string& CompressID, uint32_t& checksum)>;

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
    TStoredCheck StoredCheck = TStoredCheck::None;
    TFilenameCheckEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TExpandEvent OnExpand;
    TShowProgressEvent OnShowProgress;
    // Pause points of coded members (after each refill, before each block write): where a
    // caller that must stay responsive gives up its time slice. Nothing is done there unless set.
    TPauseEvent OnPause;

    // Appends each member's stored name with its TArchiveMemberInfo to list.
    void ListArchiveFiles(const std::string& archiveFileName, TStringList& list);
    void ListArchiveStream(TStream& stream, TStringList& list);
    // Expands the members named in list (every member when list is null); on normal return
    // the list holds the output paths written, in archive order. Members follow each other as
    // listing finds them. A member that fails leaves no file at its output path and leaves a
    // file that stood there untouched.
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

protected:
    // Free bytes of a drive (1 = A:, 0 = current), -1 when unknown.
    virtual int64_t DriveFreeBytes(int drive);

private:
    TCustomMethod CustomMethod() const;
    TExpandOptions ExpandOptions(const TCustomMethod& custom) const;

    std::string targetPath_;
};
