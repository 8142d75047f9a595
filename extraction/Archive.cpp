#include "extraction/Archive.h"

#include <memory>

#include "extraction/MemberFile.h"
#include "platform/Os.h"
#include "platform/Stream.h"

void TArchive::SetTargetPath(const std::string& path) {
    targetPath_ = path;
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
    const TExpandOptions options = ExpandOptions(custom);
    TMemberFileOptions fileOptions;
    fileOptions.RaiseCreationErrors = ExceptionOnFileError;
    fileOptions.MakeDirectories = MakeDirectories;
    fileOptions.FreeBytes = [this](int drive) { return DriveFreeBytes(drive); };
    TCodecState state;
    TStringList written;
    int64_t total = 0;
    for (const TArchiveMember& member : reader.List()) {
        if (total >= totalSize) break;
        if (list && list->IndexOf(member.Name) < 0) continue;
        std::string path = (!member.Name.empty() && member.Name[0] == '\\') ? member.Name : targetPath_ + member.Name;
        if (OnCheckFile) {
            OnCheckFile(path, cmExpand);
            if (path.empty()) continue;
            if (path == "*") break;
        }
        // Asked once: on some systems a name that is not there costs a scan of its folder.
        const bool standing = os::FileExists(path);
        if (WriteMemberFile(reader, member, path, standing, state, options, fileOptions) != TMemberFileResult::Written)
            continue;
        total += member.ExpandedSize;
        written.Add(path);
    }
    if (list) list->Assign(written);
}

TCustomMethod TArchive::CustomMethod() const {
    TCustomMethod custom;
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
    options.Events = TCodecEvents(OnShowProgress, OnPause);
    options.Custom = &custom;
    return options;
}

int TArchive::RecognizeMethod(const std::string& compressId) {
    const TCustomMethod custom = CustomMethod();
    return ::RecognizeMethod(compressId, &custom);
}

int64_t TArchive::DriveFreeBytes(int drive) { return os::FreeBytes(drive); }

int64_t TArchive::AvailableSpaceFor(const std::string& path) { return AvailableSpaceFor(path, os::FileExists(path)); }

int64_t TArchive::AvailableSpaceFor(const std::string& path, bool standing) {
    return ::AvailableSpaceFor(path, standing, [this](int drive) { return DriveFreeBytes(drive); });
}

void TArchive::MakeDirectoryPath(const std::string& folder) { ::MakeDirectoryPath(folder); }
