/*
 * Lists an archive's members and expands chosen ones into files. The file variants open a stream
 * and pass it to the stream variants, which build a reader for that one call. Expansion turns the
 * component's settings and handlers into options, then takes each member through the name filter,
 * the path and the handler's say before its file is written, either from the shared block stream
 * or by the reader directly.
 */
#include "extraction/Archive.h"

#include <memory>

#include "archive/BlockReader.h"
#include "extraction/MemberFile.h"
#include "platform/Os.h"
#include "platform/Stream.h"

void TArchive::SetTargetPath(const std::string& path) {
    targetPath_ = path;
    // "C:\Out" becomes "C:\Out\", so a member name can be appended as it is. An empty path stays
    // empty and leaves member names relative.
    if (!targetPath_.empty() && targetPath_.back() != '\\') targetPath_ += '\\';
}

void TArchive::ListArchiveFiles(const std::string& archiveFileName, TStringList& list) {
    TFileStream stream(archiveFileName, FileMode::OpenRead, os::Share::Exclusive);
    ListArchiveStream(stream, list);
}

void TArchive::ListArchiveStream(TStream& stream, TStringList& list) {
    TArchiveReader reader(stream);
    for (const TArchiveMember& member : reader.List()) {
        auto info = std::make_unique<TArchiveMemberInfo>();
        info->FileDate = static_cast<int32_t>(member.FileDate);
        info->Attributes = member.Attributes;
        info->ExpandedSize = member.ExpandedSize;
        info->StoredSize = member.StoredSize;
        info->Method = member.Method;
        info->Checksum = member.Checksum;
        info->HeaderOffset = static_cast<int32_t>(member.HeaderOffset);
        info->Locked = member.Locked;
        // The list takes over the info object along with the name.
        list.AddObject(member.Name, std::move(info));
    }
}

void TArchive::ExpandArchiveFiles(const std::string& archiveFileName, TStringList* list) {
    TFileStream stream(archiveFileName, FileMode::OpenRead, os::Share::Exclusive);
    ExpandArchiveStream(stream, list);
}

void TArchive::ExpandArchiveStream(TStream& stream, TStringList* list) {
    TArchiveReader reader(stream);
    const TCustomMethod custom = CustomMethod();
    reader.CheckHead(&custom);
    const int32_t totalSize = reader.Head().TotalSize;
    // The options keep a pointer to `custom`, so it has to live as long as they do; both are
    // locals of this call.
    const TExpandOptions options = ExpandOptions(custom);
    TMemberFileOptions fileOptions;
    fileOptions.RaiseCreationErrors = ExceptionOnFileError;
    fileOptions.MakeDirectories = MakeDirectories;
    fileOptions.FreeBytes = [this](int drive) { return DriveFreeBytes(drive); };
    TCodecState state;
    TStringList written;
    int64_t total = 0;
    const std::vector<TArchiveMember> members = reader.List();
    // A block's members come out of one stream, which its reader follows from member to member.
    std::unique_ptr<TBlockReader> block;
    if (IsBlockArchive(reader.Head().CompressId)) block = std::make_unique<TBlockReader>(reader, stream, members, state);
    for (size_t index = 0; index < members.size(); ++index) {
        const TArchiveMember& member = members[index];
        // Only written members count towards the total, so after a skipped one the loop may run on
        // to the end of the members.
        if (total >= totalSize) break;
        if (list && list->IndexOf(member.Name) < 0) continue;
        // A name with a leading backslash is used as it stands, without the target path.
        std::string path = (!member.Name.empty() && member.Name[0] == '\\') ? member.Name : targetPath_ + member.Name;
        if (OnCheckFile) {
            // The handler gets the path by reference and may change it: an empty path skips this
            // member, "*" ends the run but still reports what was written.
            OnCheckFile(path, cmExpand);
            if (path.empty()) continue;
            if (path == "*") break;
        }
        // Asked once: on some systems a name that is not there costs a scan of its folder.
        const bool standing = os::FileExists(path);
        const TMemberFileResult result =
            block ? WriteMemberFile(member, path, standing,
                                    [&](TStream& dest) {
                                        // The index is the position in `members`, the same list
                                        // the block reader was built with, not a count of the
                                        // members expanded.
                                        block->Expand(index, dest);
                                        return TExpandResult::Done;
                                    },
                                    fileOptions)
                  : WriteMemberFile(reader, member, path, standing, state, options, fileOptions);
        if (result != TMemberFileResult::Written) continue;
        total += member.ExpandedSize;
        written.Add(path);
    }
    // The list serves as the filter until the loop ends, so the output paths replace its names
    // only here. If an exception leaves the loop, the caller's names are unchanged.
    if (list) list->Assign(written);
}

TCustomMethod TArchive::CustomMethod() const {
    TCustomMethod custom;
    // Without a handler Recognize stays empty, so there is no callback that would merely answer
    // no.
    if (OnRecognize)
        custom.Recognize = [this](const std::string& compressId) {
            bool recognized = false;
            OnRecognize(compressId, recognized);
            return recognized;
        };
    custom.Expand = OnExpand;
    return custom;
}

TExpandOptions TArchive::ExpandOptions(const TCustomMethod& custom) const {
    TExpandOptions options;
    options.Key = Key;
    options.StoredCheck = StoredCheck;
    options.Events = TCodecEvents(OnShowProgress, OnPause);
    options.Custom = &custom;
    return options;
}

int TArchive::RecognizeMethod(const std::string& compressId) {
    const TCustomMethod custom = CustomMethod();
    // The leading :: reaches the free function; the bare name would find this method.
    return ::RecognizeMethod(compressId, &custom);
}

int64_t TArchive::DriveFreeBytes(int drive) { return os::FreeBytes(drive); }

int64_t TArchive::AvailableSpaceFor(const std::string& path) { return AvailableSpaceFor(path, os::FileExists(path)); }

int64_t TArchive::AvailableSpaceFor(const std::string& path, bool standing) {
    // The lambda calls the virtual DriveFreeBytes, so a derived class's figures are used here as
    // well.
    return ::AvailableSpaceFor(path, standing, [this](int drive) { return DriveFreeBytes(drive); });
}

void TArchive::MakeDirectoryPath(const std::string& folder) { ::MakeDirectoryPath(folder); }
