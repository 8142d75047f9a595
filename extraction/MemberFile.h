// One archive member written to a file: the one place that opens an output file, replaces a
// file that stands there, and removes what a failed member left.
//
// A file that stood at the path is replaced only once the member has expanded without fault
// (its bytes go to a temporary file beside it first); where no file stood, the member is
// written in place and removed again when it fails or is stopped. Either way a member that
// does not complete leaves the path as it found it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "archive/ArchiveReader.h"
#include "platform/Os.h"

// Free bytes of a drive (1 = A:, 0 = the current one), -1 when unknown.
using TDriveFreeBytes = std::function<int64_t(int drive)>;

struct TMemberFileOptions {
    // False: a file that cannot be created is passed over (NotCreated) instead of raising
    // EFCreateError.
    bool RaiseCreationErrors = true;
    // Creates the file's folder and any missing parents first (EInOutError when one cannot
    // be made).
    bool MakeDirectories = false;
    TDriveFreeBytes FreeBytes;  // null: the system's
    // A new empty file the caller made at the path (TNewFile), where no file stood: the member
    // is written through it, which takes it over.
    os::File* Created = nullptr;
};

// A file just made where none stood (os::File::CreateNew), removed again unless the writing of
// a member takes it over: whatever fails between its making and the writing leaves no empty file.
class TNewFile {
public:
    TNewFile() = default;
    ~TNewFile();
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    // Whether a new file could be made at `path`; false when one stands there or it cannot be.
    bool Make(const std::string& path);
    // For TMemberFileOptions::Created: null when none was made.
    os::File* File() { return file_.IsOpen() ? &file_ : nullptr; }

private:
    os::File file_;
    std::string path_;
};

enum class TMemberFileResult { Written, NotCreated, Stopped };

// Writes `member` of `reader` to `path` with its date and attributes. `standing`: whether a
// file stands at path (the caller asks once: on some systems a name that is not there costs a
// scan of its folder). Raises EInsufficientDiskSpace when the member's expanded size is more
// than the drive holds (a standing file's size counted in), and whatever the expansion raises.
TMemberFileResult WriteMemberFile(TArchiveReader& reader, const TArchiveMember& member, const std::string& path,
                                  bool standing, TCodecState& state, const TExpandOptions& expand,
                                  const TMemberFileOptions& options = {});

// The same with the member's bytes from elsewhere (a block, say): `expand` writes them into the
// stream it is given.
using TMemberExpansion = std::function<TExpandResult(TStream& dest)>;
TMemberFileResult WriteMemberFile(const TArchiveMember& member, const std::string& path, bool standing,
                                  const TMemberExpansion& expand, const TMemberFileOptions& options = {});

// Free bytes for a file at path, counting the file already there (`standing`).
int64_t AvailableSpaceFor(const std::string& path, bool standing, const TDriveFreeBytes& freeBytes = {});
// Creates the folder and any missing parents; a folder of one or two characters is not made.
void MakeDirectoryPath(const std::string& folder);
