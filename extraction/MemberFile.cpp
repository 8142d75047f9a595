/*
 * Expands one archive member into a file in a fixed order: the space check, the folders if asked
 * for, the output stream, the bytes, then date and attributes. Where no file stands, the output is
 * the path itself or the file the caller already made; over a standing file it is a temporary file
 * that is moved onto the path last. A failed or stopped expansion passes through one cleanup that
 * closes and removes the output.
 */
#include "extraction/MemberFile.h"

#include <memory>

#include "paths/Dirs.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "platform/StringList.h"

namespace {

// The caller wanted a file created, so the probe's message is reworded: "Cannot open file X"
// becomes "Cannot create file X". A text with another beginning is kept as it is.
EFCreateError CreationErrorFrom(const Exception& openError) {
    std::string text = openError.Message();
    const std::string opening = "Cannot open";
    if (text.compare(0, opening.size(), opening) == 0) text.replace(0, opening.size(), "Cannot create");
    return EFCreateError(text);
}

// The file the member's bytes go to: the path itself, or a temporary file beside a file that
// stands there. Empty when it cannot be made and the caller passes such files over.
std::unique_ptr<TFileStream> OpenOutput(const std::string& path, bool replacing, bool raise, std::string& target) {
    target = path;
    try {
        if (replacing) {
            // The existing file must be one we could have overwritten in place.
            try {
                // The probe closes at the end of this block; held open exclusively, it would block
                // the later move onto the path.
                os::File probe = os::File::OpenReadWrite(path, os::Share::Exclusive);
            } catch (const EFOpenError& e) {
                throw CreationErrorFrom(e);
            }
            const std::string folder = FolderPart(path);
            target = os::MakeTempFile(folder.empty() ? std::string(".") : folder, "exp");
            if (target.empty())
                throw EFCreateError("Cannot create file \"" + path + "\". " + os::ErrorText(os::LastError()));
        }
        return std::make_unique<TFileStream>(target, FileMode::Create);
    } catch (const EFCreateError&) {
        // When the probe fails, target still equals path, and removing it would delete the user's
        // existing file. Only a temporary file made here may go.
        if (replacing && !target.empty() && target != path) os::RemoveFile(target);
        if (raise) throw;
        return nullptr;
    }
}

// Removes the member's unfinished file (read-only or not).
void RemoveUnfinished(std::unique_ptr<TFileStream>& out, const std::string& target) {
    // The stream is closed first, because Windows refuses to delete a file that is open without
    // delete sharing.
    out.reset();
    if (!os::RemoveFile(target) && os::FileExists(target)) {
        os::SetAttributes(target, os::kAttrNormal);
        os::RemoveFile(target);
    }
}

}  // namespace

// The lambda holds references to the reader, state and options, which is enough because it is only
// called before this function returns.
TMemberFileResult WriteMemberFile(TArchiveReader& reader, const TArchiveMember& member, const std::string& path,
                                  bool standing, TCodecState& state, const TExpandOptions& expand,
                                  const TMemberFileOptions& options) {
    return WriteMemberFile(
        member, path, standing, [&](TStream& dest) { return reader.Expand(member, dest, state, expand); }, options);
}

TMemberFileResult WriteMemberFile(const TArchiveMember& member, const std::string& path, bool standing,
                                  const TMemberExpansion& expand, const TMemberFileOptions& options) {
    // Checked before any folder is made, so a member that does not fit leaves no new folders
    // behind.
    if (static_cast<int64_t>(member.ExpandedSize) > AvailableSpaceFor(path, standing, options.FreeBytes))
        throw EInsufficientDiskSpace("Not enough disk space to expand " + path);
    if (options.MakeDirectories) MakeDirectoryPath(FolderPart(path));

    std::string target = path;
    // Moving from Created leaves the caller's TNewFile without an open file, so its destructor no
    // longer removes the path. Target stays the path, so the cleanup below covers this file too.
    std::unique_ptr<TFileStream> out = options.Created && !standing
                                           ? std::make_unique<TFileStream>(std::move(*options.Created))
                                           : OpenOutput(path, standing, options.RaiseCreationErrors, target);
    if (!out) return TMemberFileResult::NotCreated;
    const uint32_t attributes = static_cast<uint16_t>(member.Attributes);
    try {
        if (expand(*out) == TExpandResult::Stopped) {
            RemoveUnfinished(out, target);
            return TMemberFileResult::Stopped;
        }
        // The date is set after the last expanded byte, since later writes would change it again.
        out->File().SetLastWriteTimeDos(member.FileDate);
        // A new file takes its attributes through the open file: one open fewer.
        if (!standing) out->File().SetAttributes(attributes);
        out.reset();
    } catch (...) {
        RemoveUnfinished(out, target);
        throw;
    }
    if (standing) {
        if (!os::MoveReplacing(target, path)) {
            // The error text is taken before the temporary file is removed, as that call may
            // replace the last error.
            const std::string reason = os::ErrorText(os::LastError());
            os::RemoveFile(target);
            if (options.RaiseCreationErrors) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
            return TMemberFileResult::NotCreated;
        }
        os::SetAttributes(path, attributes);
    }
    return TMemberFileResult::Written;
}

TNewFile::~TNewFile() {
    if (!file_.IsOpen()) return;
    file_.Close();
    os::RemoveFile(path_);
}

bool TNewFile::Make(const std::string& path) {
    file_ = os::File::CreateNew(path);
    path_ = path;
    return file_.IsOpen();
}

int64_t AvailableSpaceFor(const std::string& path, bool standing, const TDriveFreeBytes& freeBytes) {
    const std::string upper = UpperCaseAscii(path);
    // "D:\out\a.txt" gives 'D' - 'A' + 1 = 4; a path without a drive letter gives 0, the current
    // drive.
    const int drive = (upper.size() >= 2 && upper[1] == ':') ? static_cast<unsigned char>(upper[0]) - 'A' + 1 : 0;
    int64_t space = freeBytes ? freeBytes(drive) : os::FreeBytes(drive);
    if (standing) {
        try {
            os::File existing = os::File::OpenReadWrite(path, os::Share::Exclusive);
            space += existing.Size();
        } catch (const EFOpenError& e) {
            throw EInOutError(e.Message());
        }
    }
    return space;
}

void MakeDirectoryPath(const std::string& folder) {
    if (folder.empty()) return;
    std::string rest = folder;
    if (rest.back() == '\\') rest.pop_back();
    // Parents are made first: "C:\a\b" recurses to "C:\a", then to "C:", whose two characters end
    // the recursion; "C:\a" and "C:\a\b" are then created on the way back.
    if (rest.size() >= 3 && !os::DirectoryExists(rest)) {
        MakeDirectoryPath(FolderPart(rest));
        if (!os::MakeDirectory(rest))
            throw EInOutError("Cannot create folder \"" + rest + "\". " + os::ErrorText(os::LastError()));
    }
}
