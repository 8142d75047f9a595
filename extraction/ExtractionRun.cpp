#include "extraction/ExtractionRun.h"

#include <algorithm>
#include <cstring>

#include "archive/Archive.h"
#include "archive/ArchiveFormat.h"
#include "crypto/SealedMember.h"
#include "extraction/NotWritten.h"
#include "extraction/SectionPlacement.h"
#include "extraction/SectionStream.h"
#include "paths/Dirs.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

namespace {

// Characters the system counts for the text: UTF-16 code units of UTF-8 (one a sequence, two
// past the first 65,536 code points), bytes of ANSI text (exact for a single-byte code page;
// a double-byte code page's names count high, as every name of a plain package always did).
size_t SystemLength(std::string_view text) {
    if (text::CurrentEncoding() != text::Encoding::Utf8) return text.size();
    size_t units = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

bool FitsTheSystem(const std::string& path) {
    if (SystemLength(path) > kLongestPath) return false;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('\\', start), path.size());
        if (SystemLength(std::string_view(path).substr(start, end - start)) > kLongestName) return false;
        start = end + 1;
    }
    return true;
}

// A shortcut list holds a few lines a link; a member far larger than that is not one.
constexpr int32_t kLongestShortcutList = 1 << 20;

// Removes what a failed member left where no file stood before; a file that stood there is
// the archive's to protect, and is never touched here.
class TLeftoverGuard {
public:
    TLeftoverGuard(const std::string& path, bool fileStands) : path_(path), armed_(!fileStands) {}
    ~TLeftoverGuard() {
        if (!armed_ || !os::FileExists(path_)) return;
        os::SetAttributes(path_, os::kAttrNormal);
        os::RemoveFile(path_);
    }
    TLeftoverGuard(const TLeftoverGuard&) = delete;
    TLeftoverGuard& operator=(const TLeftoverGuard&) = delete;
    void Keep() { armed_ = false; }

private:
    std::string path_;
    bool armed_;
};

// One member expanded into memory, for a list the run reads rather than installs.
std::string ExpandToText(TArchive& archive, TStream& stream, const TStringList& members, int index) {
    using namespace archive_format;
    const auto* info = dynamic_cast<const TArchiveMemberInfo*>(members.Objects(index));
    if (!info || info->ExpandedSize < 0 || info->ExpandedSize > kLongestShortcutList ||
        info->StoredSize > kLongestShortcutList)
        throw EFileNotWritten(reason::kDamaged);
    unsigned char raw[kArchiveHeaderSize];
    stream.Seek(0, os::SeekOrigin::Begin);
    stream.ReadBuffer(raw, sizeof raw);
    const ArchiveHeader header = DecodeArchiveHeader(raw);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        throw EInvalidHeader("Can't recognize compressed file header");
    const std::string compressId(header.compressId, 3);
    archive.RecognizeMethod(compressId);
    stream.Seek(info->HeaderOffset + kMemberHeaderSize + static_cast<int64_t>(members[index].size()),
                os::SeekOrigin::Begin);
    TMemoryStream text;
    archive.ExpandMember(text, stream, info->StoredSize, info->ExpandedSize, info->Checksum, info->Method, compressId,
                         info->Locked);
    return text.Data();
}

class TExtractionRun {
public:
    TExtractionRun(TExtractionHost& host, const TRunPackage& package) : host_(host), package_(package) {
        archive_.ExceptionOnFileError = true;
    }
    TExitCode Execute();

private:
    enum class TStep { Next, Stop };

    bool DestinationChosen();
    TStep WalkSection(const std::string& name);
    bool ConfirmFilePassword(const std::string& name);
    bool AskFilePassword(const std::string& name, const TPasswordMatch& match);
    bool ExpandSealed(const std::string& name, TStream& dest, TStream& source,
                      const archive_format::MemberHeader& header);
    void WriteSection(const std::string& name);
    void MakeFolders(const std::string& folder);
    bool SettleClash(const std::string& path, const std::string& member);
    void WriteFile(TStream& section, const std::string& name, const std::string& member, const std::string& path,
                   bool fileStands);
    void MakeShortcuts();
    std::string ShortcutListText();
    bool IsNotWritten(const std::string& target) const;
    TSectionStream OpenSection(const std::string& name);
    void Pace(int64_t position, int64_t size);

    TExtractionHost& host_;
    const TRunPackage& package_;
    TArchive archive_;
    std::string destFolder_;
    std::string folderMade_;  // the last folder a file went to, known to stand
    std::vector<TNotWritten> notWritten_;
    bool shortcutListPassed_ = false;  // the loop reached the shortcut list and found it readable
    uint32_t lastRepaint_ = 0;
};

TExitCode TExtractionRun::Execute() {
    if (!package_.PackagePassword.empty() && !host_.AskPackagePassword(TExpectedPassword(package_.PackagePassword)))
        return TExitCode::Cancelled;
    if (package_.Keys && package_.Keys->Section().packageKey != package::kNoKey &&
        !host_.AskPackagePassword(TKeyPassword(*package_.Keys, package_.Keys->Section().packageKey)))
        return TExitCode::Cancelled;
    if (!DestinationChosen()) return TExitCode::Cancelled;

    host_.BeginProgress(static_cast<int>(package_.Walked.size()));
    bool stopped = false;
    for (const std::string& name : package_.Walked) {
        // Whatever goes wrong with one section costs that file only, and the user hears of it.
        try {
            if (WalkSection(name) == TStep::Stop) {
                stopped = true;
                break;
            }
        } catch (const std::exception& failure) {
            notWritten_.push_back({name, ReasonFor(failure)});
            host_.FileDone(TFileOutcome::NotWritten, MapRoot(name, destFolder_), notWritten_.back().Reason);
        }
    }
    host_.EndProgress();

    if (stopped)
        host_.Message(kStoppedText, TMessageIcon::Error);
    else
        MakeShortcuts();
    const bool complete = notWritten_.empty();
    if (!complete) host_.Message(NotWrittenText(notWritten_), TMessageIcon::Warning);
    // What the package opens or runs may well need a file that is missing.
    if (!stopped && complete) {
        if (!package_.OpenAfterPath.empty()) host_.Open(MapRoot(package_.OpenAfterPath, destFolder_));
        if (package_.RunAfter) host_.Run(package_.RunAfterCommand);
    }
    host_.Close();
    if (!complete) return TExitCode::FilesNotWritten;
    return stopped ? TExitCode::Cancelled : TExitCode::Success;
}

bool TExtractionRun::DestinationChosen() {
    if (package_.ExtractToTemp) {
        destFolder_ = StripTrailingBackslash(package_.TempFolder);
        return true;
    }
    std::vector<TDestinationRow> rows;
    for (const std::string& name : package_.Sections)
        if (ContainsRoot(name)) rows.push_back({FilePart(name), DisplayFolder(name)});
    return host_.AskDestination(rows, destFolder_);
}

TExtractionRun::TStep TExtractionRun::WalkSection(const std::string& name) {
    if (!ConfirmFilePassword(name)) return TStep::Next;
    host_.ShowFile(FilePart(name));
    host_.ProcessMessages();
    if (host_.StopRequested()) return TStep::Stop;
    host_.StepOverall();
    WriteSection(name);
    return TStep::Next;
}

bool TExtractionRun::ConfirmFilePassword(const std::string& name) {
    const int index = FindProtectedFile(package_.ProtectedFiles, name);
    if (index >= 0 && !AskFilePassword(name, TExpectedPassword(package_.FilePasswords[index]))) return false;
    // An encrypted file of its own password asks for it as a protected file always has; one
    // under the package password has its key already.
    const package::TEncryptedFile* file = package_.Keys ? package_.Keys->Section().Find(name) : nullptr;
    if (file && (file->ownPassword || !package_.Keys->Key(file->key)) &&
        !AskFilePassword(name, TKeyPassword(*package_.Keys, file->key)))
        return false;
    return true;
}

bool TExtractionRun::AskFilePassword(const std::string& name, const TPasswordMatch& match) {
    host_.ShowFile(FilePart(name));
    const std::string path = MapRoot(name, destFolder_);
    if (host_.AskFilePassword(match, path)) return true;
    host_.FileDone(TFileOutcome::Skipped, path, skip_reason::kNoPassword);
    return false;
}

void TExtractionRun::WriteSection(const std::string& name) {
    const TSectionPlace place = PlaceOfSection(name);
    if (place == TSectionPlace::Refused) throw EFileNotWritten(reason::kLeadsOutside);
    TSectionStream section = OpenSection(name);
    TStringList members;
    archive_.ListArchiveStream(section, members);
    const int member = MemberForSection(name, members);
    if (member < 0) throw EFileNotWritten(members.Count() > 0 ? reason::kLeadsOutside : reason::kDamaged);
    if (place == TSectionPlace::ProgramFolder) {
        // The list is read from the section itself when the shortcuts are made.
        shortcutListPassed_ = true;
        return;
    }
    const std::string path = MapRoot(name, destFolder_);
    if (!FitsTheSystem(path)) throw EFileNotWritten(reason::kPathTooLong);
    MakeFolders(FolderPart(path));
    // Asked once: on some systems a name that is not there costs a scan of its folder.
    const uint32_t attributes = os::GetAttributes(path);
    const bool standing = attributes != os::kInvalidAttributes;
    if (standing && (attributes & os::kAttrDirectory) != 0) throw EFileNotWritten(reason::kFolderInTheWay);
    if (standing && !package_.ExtractToTemp && !SettleClash(path, members[member])) return;
    // A clash settled by renaming the old file leaves none at the path.
    WriteFile(section, name, members[member], path, standing && os::FileExists(path));
}

// Every missing level of the folder, by its full path; the first that cannot be made ends it.
// Files of one folder mostly come one after another: its levels are looked at once for them.
void TExtractionRun::MakeFolders(const std::string& folder) {
    if (!folderMade_.empty() && folder == folderMade_) return;
    folderMade_.clear();
    for (std::string level : PathLevels(folder)) {
        while (!level.empty() && level.back() == '\\') level.pop_back();
        // A drive or the root of one (the destination may be "C:\") is there or is not ours to make.
        if (level.empty() || level.back() == ':' || os::DirectoryExists(level)) continue;
        if (!os::MakeDirectory(level)) throw EFileNotWritten(reason::kFolderNotMade);
    }
    folderMade_ = folder;
}

// False when the user keeps the existing file.
bool TExtractionRun::SettleClash(const std::string& path, const std::string& member) {
    switch (host_.AskClash(FilePart(path), StripTrailingBackslash(FolderPart(path)))) {
    case TClashAnswer::Overwrite:
        return true;
    case TClashAnswer::Rename:
        if (os::RenameFile(path, FolderPart(path) + "old" + FilePart(path))) return true;
        host_.Message("Unable to rename old file. Maybe another file named \"old" + member +
                          "\" already exists in the directory. This file will be skipepd.",
                      TMessageIcon::Warning);
        throw EFileNotWritten(reason::kNotRenamed);
    case TClashAnswer::Skip:
        break;
    }
    host_.FileDone(TFileOutcome::Skipped, path, skip_reason::kFileThere);
    return false;
}

// The member goes to its full destination path; the archive's own route keeps an existing
// file until the new one is complete.
void TExtractionRun::WriteFile(TStream& section, const std::string& name, const std::string& member,
                               const std::string& path, bool fileStands) {
    TLeftoverGuard leftover(path, fileStands);
    archive_.OnCheckFile = [&path](std::string& target, TCProcessMode) { target = path; };
    archive_.OnExpandMember = [this, &name](TStream& dest, TStream& source, const archive_format::MemberHeader& header) {
        return ExpandSealed(name, dest, source, header);
    };
    TStringList only;
    only.Add(member);
    archive_.ExpandArchiveStream(section, &only);
    if (only.Count() == 0) throw EFileNotWritten(reason::kDamaged);
    leftover.Keep();
    host_.FileDone(TFileOutcome::Written, path, "");
}

// The member of an encrypted file: only through its key, and only as the chunks its key sealed.
// A file the package does not list as encrypted is left to the archive (which refuses a member
// that says it is encrypted).
bool TExtractionRun::ExpandSealed(const std::string& name, TStream& dest, TStream& source,
                                  const archive_format::MemberHeader& header) {
    const package::TEncryptedFile* file = package_.Keys ? package_.Keys->Section().Find(name) : nullptr;
    if (!file) return false;
    const crypto::TAesGcm* key = package_.Keys->Key(file->key);
    // A member in the clear where the package says it is encrypted was put there by someone else.
    if (!key || header.lockWord != archive_format::kEncryptedLockWord)
        throw EDamagedMember("An encrypted file whose member is not sealed under its key");
    const chunks::TAesGcmOpener opener(*key);
    chunks::ExpandSealedMember(TCodecEvents(archive_.OnShowProgress, archive_.OnPause), dest, source,
                               header.storedSize, header.expandedSize, header.method,
                               package_.Keys->Section().chunkSize, opener, {name, header.method, header.expandedSize});
    return true;
}

void TExtractionRun::MakeShortcuts() {
    if (!shortcutListPassed_) return;
    try {
        for (const TShortcutRecord& record : ParseShortcutList(ShortcutListText()))
            if (!IsNotWritten(record.Target)) host_.MakeShortcut(record, destFolder_);
    } catch (const std::exception& failure) {
        notWritten_.push_back({kShortcutSectionName, ReasonFor(failure)});
        host_.FileDone(TFileOutcome::NotWritten, MapRoot(kShortcutSectionName, destFolder_), notWritten_.back().Reason);
    }
}

std::string TExtractionRun::ShortcutListText() {
    TSectionStream section = OpenSection(kShortcutSectionName);
    TStringList members;
    archive_.ListArchiveStream(section, members);
    const int member = MemberForSection(kShortcutSectionName, members);
    if (member < 0) throw EFileNotWritten(reason::kDamaged);
    return ExpandToText(archive_, section, members, member);
}

bool TExtractionRun::IsNotWritten(const std::string& target) const {
    const std::string path = MapRoot(target, destFolder_);
    for (const TNotWritten& file : notWritten_)
        if (os::SameFileName(MapRoot(file.File, destFolder_), path)) return true;
    return false;
}

TSectionStream TExtractionRun::OpenSection(const std::string& name) {
    return TSectionStream(
        host_.SectionData(name), [this](int64_t position, int64_t size) { Pace(position, size); },
        [this](std::string_view part, void* buffer) { host_.CopySectionBytes(part, buffer); });
}

// Paced by time, not by block: a repaint costs the same for a small file as for a large one.
void TExtractionRun::Pace(int64_t position, int64_t size) {
    const uint32_t now = host_.TickCount();
    if (now - lastRepaint_ < kRepaintIntervalMs) return;
    lastRepaint_ = now;
    host_.ShowFilePercent(size > 0 ? static_cast<int>(position * 100 / size) : 100);
    host_.ProcessMessages();
}

}  // namespace

TExitCode RunExtraction(TExtractionHost& host, const TRunPackage& package) {
    TExtractionRun run(host, package);
    return run.Execute();
}
