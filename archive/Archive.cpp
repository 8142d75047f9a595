/*
 * Walks an archive stream member by member, either collecting what the headers say or expanding
 * members into files. Both walks share ReadMemberHeader, which leaves the stream at the member's
 * stored data, and both step over that data by its stored size. Expansion checks the archive
 * header first, then settles a chosen member's output path, free space and folder before
 * ExpandToFile writes it. ExpandToFile offers the member to OnExpandMember, falls back to
 * ExpandMember for decoding and the checksum, and puts the finished file in place. Key, the flags
 * and the event handlers are consulted along the way, so set them before expansion starts.
 */
#include "archive/Archive.h"

#include <cstring>
#include <memory>

#include "archive/ArchiveFormat.h"
#include "paths/Dirs.h"
#include "platform/Os.h"
#include "platform/Stream.h"

using namespace archive_format;

namespace {

struct Member {
    MemberHeader header{};
    std::string name;
};

// Reads a member header and its name. False ends the member list: an incomplete header or
// name, and also a negative name length or stored size, which no well-formed archive holds
// (a negative stored size would walk the stream backwards).
bool ReadMemberHeader(TStream& stream, Member& member) {
    unsigned char raw[kMemberHeaderSize];
    if (stream.Read(raw, sizeof raw) != sizeof raw) return false;
    member.header = DecodeMemberHeader(raw);
    const int64_t nameLength = member.header.nameLength;
    if (nameLength < 0 || member.header.storedSize < 0) return false;
    // Size nothing by a header value before the stream shows it can hold it.
    if (nameLength > stream.Size() - stream.Position()) return false;
    member.name.assign(static_cast<size_t>(nameLength), '\0');
    return stream.Read(member.name.data(), member.name.size()) == member.name.size();
}

// Lets a failed open of an existing output file read like a failed creation, so callers meet one
// exception type for both. A message that does not begin with "Cannot open" is kept whole.
EFCreateError CreationErrorFrom(const Exception& openError) {
    std::string text = openError.Message();
    const std::string opening = "Cannot open";
    if (text.compare(0, opening.size(), opening) == 0) text.replace(0, opening.size(), "Cannot create");
    return EFCreateError(text);
}

}  // namespace

// Expansion joins this and a member name by plain concatenation, hence the closing backslash:
// "C:\Out" and "a.txt" give "C:\Out\a.txt". An empty path stays empty, which leaves the names
// relative.
void TArchive::SetTargetPath(const std::string& path) {
    targetPath_ = path;
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

void TArchive::ListArchiveFiles(const std::string& archiveFileName, TStringList& list) {
    TFileStream stream(archiveFileName, FileMode::OpenRead, os::Share::Exclusive);
    ListArchiveStream(stream, list);
}

// Raises nothing of its own for a stream that is no archive: the archive header is read past
// without a look at its magic, and a stream under 46 bytes (21 + 25) adds nothing to the list.
void TArchive::ListArchiveStream(TStream& stream, TStringList& list) {
    stream.Seek(0, os::SeekOrigin::Begin);
    if (stream.Size() < kArchiveHeaderSize + kMemberHeaderSize) return;
    unsigned char header[kArchiveHeaderSize];
    if (stream.Read(header, sizeof header) != sizeof header) return;
    Member member;
    while (ReadMemberHeader(stream, member)) {
        auto info = std::make_unique<TArchiveMemberInfo>();
        info->FileDate = static_cast<int32_t>(member.header.fileDate);
        info->Attributes = member.header.attributes;
        info->ExpandedSize = member.header.expandedSize;
        info->StoredSize = member.header.storedSize;
        info->Method = member.header.method;
        info->Checksum = member.header.checksum;
        // The position is now just past the name, so the header began one header and one name
        // earlier. For a first member with a 5-byte name: 51 - 25 - 5 = 21, the end of the archive
        // header.
        info->HeaderOffset =
            static_cast<int32_t>(stream.Position() - kMemberHeaderSize - member.header.nameLength);
        // An encrypted member's lock word is negative, so it is listed as not locked.
        info->Locked = member.header.lockWord > 0;
        list.AddObject(member.name, std::move(info));
        stream.Seek(member.header.storedSize, os::SeekOrigin::Current);
    }
}

void TArchive::ExpandArchiveFiles(const std::string& archiveFileName, TStringList* list) {
    TFileStream stream(archiveFileName, FileMode::OpenRead, os::Share::Exclusive);
    ExpandArchiveStream(stream, list);
}

void TArchive::ExpandArchiveStream(TStream& stream, TStringList* list) {
    TStringList written;
    stream.Seek(0, os::SeekOrigin::Begin);
    unsigned char raw[kArchiveHeaderSize];
    if (stream.Read(raw, sizeof raw) != sizeof raw) throw EInvalidHeader("Can't recognize compressed file header");
    const ArchiveHeader header = DecodeArchiveHeader(raw);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        throw EInvalidHeader("Can't recognize compressed file header");
    if (header.archiveType != kSingleArchiveType)
        throw EInvalidHeaderArchiveType("Expand can't handle caSingle archive type in compressed header");
    // The identifier has no terminating zero in the header, so its length must be given.
    const std::string compressId(header.compressId, 3);
    // Called for its exception alone: an unknown method ends the run before a file is written. The
    // decoding itself goes by each member's own method number.
    RecognizeMethod(compressId);

    int64_t total = 0;
    Member member;
    while (ReadMemberHeader(stream, member)) {
        // The total counts the expanded sizes of members written in this run, not of those
        // skipped. With a header total of 150, members of 100 and 50 bytes end the loop at the
        // next header.
        if (total >= header.totalSize) break;
        // Whatever a member's expansion reads, the next header is where listing finds it.
        const int64_t next = stream.Position() + member.header.storedSize;
        if (list && list->IndexOf(member.name) < 0) {
            stream.Seek(next, os::SeekOrigin::Begin);
            continue;
        }
        std::string path = (!member.name.empty() && member.name[0] == '\\') ? member.name : targetPath_ + member.name;
        // The handler may rewrite the path in place. An empty path skips this member, and "*" ends
        // the run while still reporting the files already written.
        if (OnCheckFile) {
            OnCheckFile(path, cmExpand);
            if (path.empty()) {
                stream.Seek(next, os::SeekOrigin::Begin);
                continue;
            }
            if (path == "*") break;
        }
        // Asked once: on some systems a name that is not there costs a scan of its folder.
        const bool standing = os::FileExists(path);
        if (static_cast<int64_t>(member.header.expandedSize) > AvailableSpaceFor(path, standing))
            throw EInsufficientDiskSpace("Not enough disk space to expand " + path);
        // Comes after the space check, so a member refused for lack of space leaves no new folder
        // behind.
        if (MakeDirectories) MakeDirectoryPath(FolderPart(path));
        const bool expanded = ExpandToFile(stream, member.header, compressId, path, standing);
        stream.Seek(next, os::SeekOrigin::Begin);
        if (!expanded) continue;
        total += member.header.expandedSize;
        written.Add(path);
    }
    // Assigned at the very end because the list is also the selection that the loop searches. An
    // exception therefore leaves the caller's list as it was passed in.
    if (list) list->Assign(written);
}

// Writes one member to path. A member that fails leaves nothing behind: a file that stood at
// path is replaced only once the member has expanded without fault (the bytes go to a
// temporary file beside it first), and where no file stood, the member is written in place
// and removed again when it fails. False when the file could not be created (and
// ExceptionOnFileError is off).
bool TArchive::ExpandToFile(TStream& archive, const archive_format::MemberHeader& header,
                            const std::string& compressId, const std::string& path, bool replacing) {
    // Going through uint16_t stops sign extension: a stored 0x8000 becomes 0x00008000, not
    // 0xFFFF8000.
    const uint32_t attributes = static_cast<uint16_t>(header.attributes);
    std::string target = path;
    std::unique_ptr<TFileStream> out;
    try {
        if (replacing) {
            // The existing file must be one we could have overwritten in place.
            try {
                os::File probe = os::File::OpenReadWrite(path, os::Share::Exclusive);
            } catch (const EFOpenError& e) {
                // Turned into EFCreateError so that the outer handler below deals with it and
                // ExceptionOnFileError applies.
                throw CreationErrorFrom(e);
            }
            std::string folder = FolderPart(path);
            target = os::MakeTempFile(folder.empty() ? std::string(".") : folder, "exp");
            if (target.empty())
                throw EFCreateError("Cannot create file \"" + path + "\". " + os::ErrorText(os::LastError()));
        }
        out = std::make_unique<TFileStream>(target, FileMode::Create);
    } catch (const EFCreateError&) {
        // If the probe failed, target still equals path, and removing it would delete the very
        // file that is to be kept. It is empty when no temporary file could be made.
        if (replacing && !target.empty() && target != path) os::RemoveFile(target);
        if (ExceptionOnFileError) throw;
        return false;
    }

    try {
        // The handler gets the stream at the start of the member's data. When it returns true,
        // neither ExpandMember nor its checksum test runs.
        if (!(OnExpandMember && OnExpandMember(*out, archive, header))) {
            // Its stored bytes are ciphertext: expanded as they are, they would pass for the file.
            if (header.lockWord == kEncryptedLockWord)
                throw EDamagedMember("An encrypted member that nothing here can open");
            ExpandMember(*out, archive, header.storedSize, header.expandedSize, header.checksum, header.method,
                         compressId, header.lockWord > 0);
        }
        out->File().SetLastWriteTimeDos(header.fileDate);
        // A new file takes its attributes through the open file: one open fewer.
        if (!replacing) out->File().SetAttributes(attributes);
    } catch (...) {
        // Closed before removal, since Windows does not delete a file that is held open without
        // delete sharing. Failures in this block are rethrown whatever ExceptionOnFileError says;
        // that flag covers creating and replacing the file.
        out.reset();
        os::RemoveFile(target);
        throw;
    }
    out.reset();
    if (replacing && !os::MoveReplacing(target, path)) {
        // Fetched before RemoveFile, whose own system calls could change the last error.
        std::string reason = os::ErrorText(os::LastError());
        os::RemoveFile(target);
        if (ExceptionOnFileError) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
        return false;
    }
    if (replacing) os::SetAttributes(path, attributes);
    return true;
}

// RLE and LZH are known without help. The custom identifier counts only when OnExpand is set, and
// OnRecognize may then claim others as custom.
int TArchive::RecognizeMethod(const std::string& compressId) {
    if (compressId == kMethodIds[kMethodRle]) return kMethodRle;
    if (compressId == kMethodIds[kMethodLzh]) return kMethodLzh;
    int result = 0;
    if (OnExpand) {
        if (compressId == kMethodIds[kMethodCustom]) {
            result = kMethodCustom;
        } else if (OnRecognize) {
            bool recognized = false;
            OnRecognize(compressId, recognized);
            result = recognized ? kMethodCustom : 0;
        }
    }
    // A result of 0 means both "stored" and "nobody knows it", so the identifier decides between
    // them.
    if (result == 0 && compressId != kMethodIds[kMethodStored])
        throw EUnrecognizedCompressionMethod("Unrecognized compression method in header");
    return result;
}

int64_t TArchive::DriveFreeBytes(int drive) { return os::FreeBytes(drive); }

int64_t TArchive::AvailableSpaceFor(const std::string& path) { return AvailableSpaceFor(path, os::FileExists(path)); }

int64_t TArchive::AvailableSpaceFor(const std::string& path, bool standing) {
    const std::string upper = UpperCaseAscii(path);
    // Drive numbers start at 1, so "c:\x" gives 'C' - 'A' + 1 = 3. A path without a drive letter
    // gives 0, the current drive.
    const int drive = (upper.size() >= 2 && upper[1] == ':') ? static_cast<unsigned char>(upper[0]) - 'A' + 1 : 0;
    int64_t space = DriveFreeBytes(drive);
    if (standing) {
        try {
            // Opened exclusively, so a file in use elsewhere raises EInOutError here instead of
            // being counted.
            os::File existing = os::File::OpenReadWrite(path, os::Share::Exclusive);
            space += existing.Size();
        } catch (const EFOpenError& e) {
            throw EInOutError(e.Message());
        }
    }
    return space;
}

void TArchive::MakeDirectoryPath(const std::string& folder) {
    if (folder.empty()) return;
    std::string rest = folder;
    if (rest.back() == '\\') rest.pop_back();
    // Parents are made first by recursion. For "C:\A\B" with neither folder present, it climbs to
    // "C:", which is under three characters and stops it, then makes "C:\A" and "C:\A\B".
    if (rest.size() >= 3 && !os::DirectoryExists(rest)) {
        MakeDirectoryPath(FolderPart(rest));
        if (!os::MakeDirectory(rest))
            throw EInOutError("Cannot create folder \"" + rest + "\". " + os::ErrorText(os::LastError()));
    }
}

void TArchive::ExpandMember(TStream& dest, TStream& source, int32_t storedSize, int32_t expandedSize,
                            uint32_t checksum, int method, const std::string& compressId, bool locked) {
    // Tested before any output, so a locked member without a key writes nothing to dest.
    if (locked && Key == 0) throw EInvalidKey("File locked -- valid key required");
    uint32_t computed = 0;
    switch (method) {
        case kMethodStored:
            if (storedSize > 0) dest.CopyFrom(source, storedSize);
            break;
        case kMethodRle:
        case kMethodLzh:
            RunCodec(TCodecEvents(OnShowProgress, OnPause), dest, source, storedSize, expandedSize, method, computed,
                     true);
            break;
        case kMethodCustom:
            if (OnExpand) OnExpand(dest, source, storedSize, expandedSize, compressId, computed);
            break;
        default:
            break;
    }
    // Stored data is copied without being summed, so it takes no part in this comparison.
    if (method != kMethodStored && computed != checksum) {
        if (!locked) throw EBadChecksum("Bad checksum during expansion -- data may be invalid");
        // A locked member's checksum is its byte sum plus the key, modulo 2^32: a sum of
        // 0xFFFFFFF0 and a key of 0x20 match 0x10. A wrong key shows up only now, after dest was
        // written; ExpandToFile then removes that output.
        if (static_cast<uint32_t>(computed + Key) != checksum) throw EInvalidKey("File locked -- valid key required");
    }
}
