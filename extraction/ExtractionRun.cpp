#include "extraction/ExtractionRun.h"

#include <algorithm>
#include <cstring>

#include "archive/ArchiveReader.h"
#include "archive/BlockReader.h"
#include "extraction/MemberFile.h"
#include "extraction/NotWritten.h"
#include "extraction/SectionPlacement.h"
#include "extraction/SectionStream.h"
#include "extraction/Shortcuts.h"
#include "package/PackageText.h"
#include "extraction/WrittenRecord.h"
#include "paths/Dirs.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

namespace {

// Characters the system counts for the text: UTF-16 code units of the program's UTF-8 (one a
// sequence, two past the first 65,536 code points).
size_t SystemLength(std::string_view text) {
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

// The names of a listing, as the section rules take them.
TStringList MemberNames(const std::vector<TArchiveMember>& members) {
    TStringList names;
    for (const TArchiveMember& member : members) names.Add(member.Name);
    return names;
}

class TExtractionRun {
public:
    TExtractionRun(TExtractionHost& host, const TRunPackage& package) : host_(host), package_(package) {
        // Stored data are held to their checksum and size: every member of a package our
        // builder wrote (marked), those whose checksum field is given in a plain one.
        expandOptions_.StoredCheck =
            text::CurrentEncoding() == text::Encoding::Utf8 ? TStoredCheck::Always : TStoredCheck::WhenGiven;
    }
    TExitCode Execute();

private:
    enum class TStep { Next, Stop };

    bool DestinationChosen();
    bool RoomForFiles();
    int64_t BytesToWrite();
    TExitCode RunAfter(TExitCode code);
    bool CleansUp() const { return ownFolder_; }
    const package::TBlockFile* BlockFileAt(size_t walked) const;
    TStep WalkSection(const std::string& name, const package::TBlockFile* blockFile);
    bool ConfirmFilePassword(const std::string& name);
    bool AskFilePassword(const std::string& name, const TPasswordMatch& match);
    void WriteSection(const std::string& name, const package::TBlockFile* blockFile);
    // Where a file goes: its path, whether a file still stands there to be replaced, or the new
    // file made there for it.
    struct TDestination {
        std::string path;
        bool fileStands = false;
        TNewFile created;
    };
    bool ReadyDestination(const std::string& name, TDestination& dest);
    void WriteBlockFile(const package::TBlockFile& file, TDestination& dest);
    TBlockReader& OpenBlock(const std::string& name);
    void MakeFolders(const std::string& folder);
    bool SettleClash(const std::string& path);
    void WriteFile(TArchiveReader& reader, const std::string& name, const TArchiveMember& member, TDestination& dest);
    void MakeShortcuts();
    std::string ShortcutListText();
    bool IsNotWritten(const std::string& target) const;
    TSectionStream OpenSection(const std::string& name);
    void Pace(int64_t position, int64_t size);

    TExtractionHost& host_;
    const TRunPackage& package_;
    TCodecState codecState_;  // for every member of the run
    TExpandOptions expandOptions_;  // how every member of the run is expanded
    std::string destFolder_;
    std::string folderMade_;  // the last folder a file went to, known to stand
    std::vector<TNotWritten> notWritten_;
    bool shortcutListPassed_ = false;  // the loop reached the shortcut list and found it readable
    uint32_t lastRepaint_ = 0;
    bool ownFolder_ = false;    // the files go to a folder of their own, removed after the run
    TWrittenRecord written_;    // what this run wrote, for that removal
    // The block the last file came from: its files come one after another, and its stream is
    // read on from one to the next.
    struct TOpenBlock;
    std::unique_ptr<TOpenBlock> block_;
    int64_t fileDone_ = 0;  // of a file from a block: bytes written so far, of fileSize_
    int64_t fileSize_ = 0;
};

struct TExtractionRun::TOpenBlock {
    TOpenBlock(std::string blockName, TSectionStream stream, TCodecState& state)
        : name(std::move(blockName)), section(std::move(stream)), reader(section), block(reader, section, reader.List(), state) {}
    std::string name;
    TSectionStream section;
    TArchiveReader reader;
    TBlockReader block;
};

// A file's bytes on their way out, counted for its progress.
class TCountedStream final : public TStream {
public:
    TCountedStream(TStream& dest, int64_t& count) : dest_(dest), count_(count) {}
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t count) override {
        const size_t n = dest_.Write(buffer, count);
        count_ += static_cast<int64_t>(n);
        return n;
    }
    int64_t Seek(int64_t offset, os::SeekOrigin origin) override { return dest_.Seek(offset, origin); }

private:
    TStream& dest_;
    int64_t& count_;
};

TExitCode TExtractionRun::Execute() {
    if (!package_.PackagePassword.empty() && !host_.AskPackagePassword(TExpectedPassword(package_.PackagePassword)))
        return TExitCode::Cancelled;
    if (package_.Keys && package_.Keys->Cipher().PackageKey() != package::kNoKey &&
        !host_.AskPackagePassword(TKeyPassword(*package_.Keys, package_.Keys->Cipher().PackageKey())))
        return TExitCode::Cancelled;
    if (package_.HasLicence && !host_.AskLicence(package_.Licence, package_.LicenceRtf)) return TExitCode::Cancelled;
    if (!DestinationChosen()) return TExitCode::Cancelled;
    // Before anything is written: a disk that fills up halfway leaves a broken installation.
    if (!RoomForFiles()) {
        if (CleansUp()) written_.Remove();
        host_.Close();
        return TExitCode::FilesNotWritten;
    }

    host_.BeginProgress(static_cast<int>(package_.Walked.size()));
    bool stopped = false;
    for (size_t walked = 0; walked < package_.Walked.size(); ++walked) {
        const std::string& name = package_.Walked[walked];
        // Whatever goes wrong with one section costs that file only, and the user hears of it.
        try {
            if (WalkSection(name, BlockFileAt(walked)) == TStep::Stop) {
                stopped = true;
                break;
            }
        } catch (const std::exception& failure) {
            // Named by the path it would have had: the user looks for it there.
            notWritten_.push_back({MapRoot(name, destFolder_), ReasonFor(failure)});
            host_.FileDone(TFileOutcome::NotWritten, notWritten_.back().File, notWritten_.back().Reason);
        }
    }
    host_.EndProgress();

    if (stopped)
        host_.Message(kStoppedText, TMessageIcon::Error);
    else
        MakeShortcuts();
    const bool complete = notWritten_.empty();
    if (!complete) host_.Message(NotWrittenText(notWritten_), TMessageIcon::Warning);
    TExitCode code = !complete ? TExitCode::FilesNotWritten : stopped ? TExitCode::Cancelled : TExitCode::Success;
    // What the package opens or runs may well need a file that is missing.
    if (!stopped && complete) {
        if (!package_.OpenAfterPath.empty()) host_.Open(MapRoot(package_.OpenAfterPath, destFolder_));
        if (package_.RunAfter) code = RunAfter(code);
        if (code == TExitCode::Success && !package_.Install.FinishMessage.empty())
            host_.Finish(package_.Install.FinishMessage);
    }
    // Whatever became of the run and its command, a folder of its own leaves no trace.
    if (CleansUp()) written_.Remove();
    host_.Close();
    return code;
}

// The command of a plain package goes to the shell as written; one that the package's
// settings mark runs a file of the package, or is waited for, and its exit code ends the run.
TExitCode TExtractionRun::RunAfter(TExitCode code) {
    const TInstallSettings& install = package_.Install;
    if (!install.RunAfterRoot && !install.RunAfterWait) {
        host_.Run(package_.RunAfterCommand);
        return code;
    }
    TSetupCommand command;
    if (install.RunAfterRoot) {
        command = RootCommand(package_.RunAfterCommand, destFolder_);
    } else {
        command.Program = package_.RunAfterCommand;  // unchanged, as the shell always took it
    }
    const TCommandEnd end = host_.Start(command, install.RunAfterWait);
    host_.CommandDone(command, end);
    if (!end.Started) {
        host_.Message(NotStartedText(command, end.Problem), TMessageIcon::Error);
        return TExitCode::FilesNotWritten;
    }
    return install.RunAfterWait ? static_cast<TExitCode>(end.ExitCode) : code;
}

bool TExtractionRun::DestinationChosen() {
    const TInstallSettings& install = package_.Install;
    if (host_.GivenDestination(destFolder_)) {
        // /D= names the folder whatever the package says.
    } else if (package_.ExtractToTemp) {
        destFolder_ = StripTrailingBackslash(package_.TempFolder);
        if (install.Cleanup) {
            // A folder of the run's own, so that removing what it wrote touches nothing else.
            destFolder_ = MakeFolderOfItsOwn(package_.TempFolder, host_.TickCount() ^ static_cast<uint32_t>(
                                                                     reinterpret_cast<uintptr_t>(this)));
            if (destFolder_.empty()) {
                host_.Message("No folder can be made in the temporary folder " + package_.TempFolder + ".",
                              TMessageIcon::Error);
                return false;
            }
            ownFolder_ = true;
            written_.FolderMade(destFolder_);
        }
    } else {
        std::vector<TDestinationRow> rows;
        for (const std::string& name : package_.Sections)
            if (ContainsRoot(name)) rows.push_back({FilePart(name), DisplayFolder(name)});
        size_t token = 0;
        const TKnownFolder known = KnownFolderAt(install.Destination, token);
        destFolder_ = known == TKnownFolder::None ? install.Destination
                                                  : ExpandKnownFolder(install.Destination, host_.KnownFolder(known));
        if (!host_.AskDestination(rows, destFolder_)) return false;
    }
    // "E:\" + "\bin\data.bin" would name E:\\bin\data.bin: a drive's root loses its backslash,
    // as every other folder does.
    while (destFolder_.size() > 1 && destFolder_.back() == '\\') destFolder_.pop_back();
    return true;
}

// The bytes the package files will take, from their archives' headers.
int64_t TExtractionRun::BytesToWrite() {
    int64_t total = 0;
    for (size_t walked = 0; walked < package_.Walked.size(); ++walked) {
        const std::string& name = package_.Walked[walked];
        if (PlaceOfSection(name) != TSectionPlace::Destination) continue;
        if (const package::TBlockFile* file = BlockFileAt(walked)) {
            total += std::max<int32_t>(file->ExpandedSize, 0);
            continue;
        }
        try {
            // Headers only: no progress to show for them.
            TSectionStream section(
                host_.SectionData(name), [](int64_t, int64_t) {},
                [this](std::string_view part, void* buffer) { host_.CopySectionBytes(part, buffer); });
            const std::vector<TArchiveMember> members = TArchiveReader(section).List();
            const int member = MemberForSection(name, MemberNames(members));
            if (member < 0) continue;
            const int32_t size = members[static_cast<size_t>(member)].ExpandedSize;
            if (size > 0) total += size;
        } catch (const std::exception&) {
            // A section that cannot be read is reported when its turn comes.
        }
    }
    return total;
}

bool TExtractionRun::RoomForFiles() {
    // The volume is asked through the deepest folder that stands.
    std::string folder = destFolder_;
    while (!folder.empty() && !os::DirectoryExists(folder.back() == ':' ? folder + "\\" : folder)) {
        const size_t cut = folder.find_last_of('\\');
        if (cut == std::string::npos || cut == 0) return true;  // nothing stands: the writing finds out
        folder.resize(cut);
    }
    if (folder.empty()) return true;
    if (folder.back() == ':') folder += '\\';
    const int64_t free = host_.FreeBytes(folder);
    if (free < 0) return true;
    const int64_t needed = BytesToWrite();
    if (needed <= free) return true;
    host_.Message(NoRoomText(folder, needed, free), TMessageIcon::Error);
    return false;
}

const package::TBlockFile* TExtractionRun::BlockFileAt(size_t walked) const {
    const int32_t index = walked < package_.WalkedBlockFiles.size() ? package_.WalkedBlockFiles[walked] : -1;
    return index >= 0 ? &package_.BlockFiles[static_cast<size_t>(index)] : nullptr;
}

TExtractionRun::TStep TExtractionRun::WalkSection(const std::string& name, const package::TBlockFile* blockFile) {
    if (!ConfirmFilePassword(name)) return TStep::Next;
    host_.ShowFile(FilePart(name));
    host_.ProcessMessages();
    if (host_.StopRequested()) return TStep::Stop;
    host_.StepOverall();
    WriteSection(name, blockFile);
    return TStep::Next;
}

bool TExtractionRun::ConfirmFilePassword(const std::string& name) {
    const int index = FindProtectedFile(package_.ProtectedFiles, name);
    if (index >= 0 && !AskFilePassword(name, TExpectedPassword(package_.FilePasswords[index]))) return false;
    // An encrypted file of its own password asks for it as a protected file always has; one
    // under the package password has its key already.
    const std::optional<uint16_t> key = package_.Keys ? package_.Keys->KeyToAsk(name) : std::nullopt;
    if (key && !AskFilePassword(name, TKeyPassword(*package_.Keys, *key))) return false;
    return true;
}

bool TExtractionRun::AskFilePassword(const std::string& name, const TPasswordMatch& match) {
    host_.ShowFile(FilePart(name));
    const std::string path = MapRoot(name, destFolder_);
    if (host_.AskFilePassword(match, path)) return true;
    host_.FileDone(TFileOutcome::Skipped, path, skip_reason::kNoPassword);
    return false;
}

void TExtractionRun::WriteSection(const std::string& name, const package::TBlockFile* blockFile) {
    // Never written under a look-alike of its name.
    for (const std::string& unreadable : package_.UnreadableNames)
        if (name == unreadable) throw EFileNotWritten(reason::kNameNotRepresentable);
    const TSectionPlace place = PlaceOfSection(name);
    if (place == TSectionPlace::Refused) throw EFileNotWritten(reason::kLeadsOutside);
    TDestination dest;
    if (blockFile) {
        // The shortcut list is read by the run, never packed with the files.
        if (place != TSectionPlace::Destination) throw EFileNotWritten(reason::kDamaged);
        if (ReadyDestination(name, dest)) WriteBlockFile(*blockFile, dest);
        return;
    }
    TSectionStream section = OpenSection(name);
    TArchiveReader reader(section);
    const std::vector<TArchiveMember> members = reader.List();
    const int member = MemberForSection(name, MemberNames(members));
    if (member < 0) throw EFileNotWritten(!members.empty() ? reason::kLeadsOutside : reason::kDamaged);
    if (place == TSectionPlace::ProgramFolder) {
        // The list is read from the section itself when the shortcuts are made.
        shortcutListPassed_ = true;
        return;
    }
    if (ReadyDestination(name, dest)) WriteFile(reader, name, members[member], dest);
}

// The file's folders made and a clash settled: false when the user keeps the file there.
bool TExtractionRun::ReadyDestination(const std::string& name, TDestination& dest) {
    std::string& path = dest.path;
    path = MapRoot(name, destFolder_);
    if (!FitsTheSystem(path)) throw EFileNotWritten(reason::kPathTooLong);
    MakeFolders(FolderPart(path));
    // Most files are new: made at once, their names are looked up once. Anything else there
    // (a file, a folder, a name the system refuses) is looked at as it stands.
    if (dest.created.Make(path)) return true;
    const uint32_t attributes = os::GetAttributes(path);
    const bool standing = attributes != os::kInvalidAttributes;
    if (standing && (attributes & os::kAttrDirectory) != 0) throw EFileNotWritten(reason::kFolderInTheWay);
    if (standing && !package_.ExtractToTemp && !SettleClash(path)) return false;
    // A clash settled by renaming the old file leaves none at the path.
    dest.fileStands = standing && os::FileExists(path);
    return true;
}

// A file of a block: its block's stream is read on to it, past the files skipped since the last.
void TExtractionRun::WriteBlockFile(const package::TBlockFile& file, TDestination& dest) {
    TBlockReader& block = OpenBlock(file.Block);
    if (file.Member >= block.Members().size()) throw EFileNotWritten(reason::kDamaged);
    fileDone_ = 0;
    fileSize_ = file.ExpandedSize;
    const TMemberExpansion expand = [&](TStream& dest) {
        TCountedStream counted(dest, fileDone_);
        block.Expand(file.Member, counted);
        return TExpandResult::Done;
    };
    TMemberFileOptions options;
    options.Created = dest.created.File();
    if (WriteMemberFile(block.Members()[file.Member], dest.path, dest.fileStands, expand, options) !=
        TMemberFileResult::Written)
        throw EFileNotWritten(reason::kDamaged);
    written_.FileWritten(dest.path);
    host_.FileDone(TFileOutcome::Written, dest.path, "");
}

TBlockReader& TExtractionRun::OpenBlock(const std::string& name) {
    if (block_ && block_->name == name) return block_->block;
    block_.reset();
    // Its progress is the file's, counted as it is written; the reads keep the window answering.
    TSectionStream section(
        host_.SectionData(name), [this](int64_t, int64_t) { Pace(fileDone_, fileSize_); },
        [this](std::string_view part, void* buffer) { host_.CopySectionBytes(part, buffer); });
    block_ = std::make_unique<TOpenBlock>(name, std::move(section), codecState_);
    TArchiveReader& reader = block_->reader;
    reader.CheckHead();
    if (!IsBlockArchive(reader.Head().CompressId)) throw EFileNotWritten(reason::kDamaged);
    return block_->block;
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
        written_.FolderMade(level);
    }
    folderMade_ = folder;
}

// False when the user keeps the existing file.
bool TExtractionRun::SettleClash(const std::string& path) {
    // Answered in advance by the switches or the package, a rename replaces an old<name> that
    // an earlier run left, so that an upgrade can be run again and again; asked, the user keeps it.
    TClashAnswer answer = TClashAnswer::Skip;
    bool inAdvance = host_.GivenClashAnswer(answer);
    if (!inAdvance) {
        switch (package_.Install.OnClash) {
        case TClashRule::Rename: answer = TClashAnswer::Rename, inAdvance = true; break;
        case TClashRule::Overwrite: answer = TClashAnswer::Overwrite, inAdvance = true; break;
        case TClashRule::Skip: answer = TClashAnswer::Skip, inAdvance = true; break;
        case TClashRule::None:
        case TClashRule::Ask:
            inAdvance = !host_.AsksClashes();
            answer = host_.AskClash(FilePart(path), StripTrailingBackslash(FolderPart(path)));
            break;
        }
    }
    const std::string old = FolderPart(path) + "old" + FilePart(path);
    switch (answer) {
    case TClashAnswer::Overwrite:
        return true;
    case TClashAnswer::Rename:
        if (os::RenameFile(path, old)) return true;
        if (inAdvance && os::FileExists(old)) {
            os::SetAttributes(old, os::kAttrNormal);
            if (os::MoveReplacing(path, old)) return true;
        }
        host_.Message("Unable to rename old file. Maybe another file named \"old" + FilePart(path) +
                          "\" already exists in the directory. This file will be skipepd.",
                      TMessageIcon::Warning);
        throw EFileNotWritten(reason::kNotRenamed);
    case TClashAnswer::Skip:
        break;
    }
    host_.FileDone(TFileOutcome::Skipped, path, skip_reason::kFileThere);
    return false;
}

// An encrypted file opens only through its key, and only from chunks its key sealed. A file the
// package does not list as encrypted has no stage (the reader refuses a member of it that says
// it is encrypted).
struct TSealed {
    const package::TKeyRing* keys;
    const std::string& name;
};

std::unique_ptr<TStream> OpenSealed(const void* context, TStream& stored, const TArchiveMember& member) {
    const auto* sealed = static_cast<const TSealed*>(context);
    return sealed->keys ? sealed->keys->OpenMember(stored, member, sealed->name) : nullptr;
}

// The member goes to its full destination path; an existing file is kept until the new one is
// complete, and a member that fails leaves nothing behind (MemberFile.h).
void TExtractionRun::WriteFile(TArchiveReader& reader, const std::string& name, const TArchiveMember& member,
                               TDestination& dest) {
    reader.CheckHead();
    // An archive that declares no bytes has nothing to expand.
    if (reader.Head().TotalSize <= 0) throw EFileNotWritten(reason::kDamaged);
    const TSealed sealed{package_.Keys, name};
    const TMemberStage stage(&OpenSealed, &sealed);
    TExpandOptions expand = expandOptions_;
#ifndef TS_MEASURE_WITHOUT_ENCRYPTION
    expand.Stage = &stage;
#endif
    TMemberFileOptions options;
    options.Created = dest.created.File();
    if (WriteMemberFile(reader, member, dest.path, dest.fileStands, codecState_, expand, options) !=
        TMemberFileResult::Written)
        throw EFileNotWritten(reason::kDamaged);
    written_.FileWritten(dest.path);
    host_.FileDone(TFileOutcome::Written, dest.path, "");
}

void TExtractionRun::MakeShortcuts() {
    if (!shortcutListPassed_) return;
    std::vector<TShortcutRecord> records;
    try {
        records = ParseShortcutList(ShortcutListText());
    } catch (const std::exception& failure) {
        notWritten_.push_back({kShortcutSectionName, ReasonFor(failure)});
        host_.FileDone(TFileOutcome::NotWritten, kShortcutSectionName, notWritten_.back().Reason);
        return;
    }
    // A link that is not made costs that link only, and the log says which and why.
    for (const TShortcutRecord& stored : records) {
        try {
            const TShortcutRecord record = ShortcutFromPackage(stored);
            if (!IsNotWritten(record.Target)) host_.MakeShortcut(record, destFolder_);
        } catch (const std::exception& failure) {
            host_.Note("The shortcut \"" + package::TextFromPackage(stored.LinkName, text::CurrentEncoding()) +
                       "\" was not made: " + std::string(failure.what()) + ".");
        }
    }
}

std::string TExtractionRun::ShortcutListText() {
    TSectionStream section = OpenSection(kShortcutSectionName);
    TArchiveReader reader(section);
    const std::vector<TArchiveMember> members = reader.List();
    const int index = MemberForSection(kShortcutSectionName, MemberNames(members));
    if (index < 0) throw EFileNotWritten(reason::kDamaged);
    // A list the run reads rather than installs: in memory, and no larger than a list can be.
    const TArchiveMember& member = members[static_cast<size_t>(index)];
    if (member.ExpandedSize < 0 || member.ExpandedSize > kLongestShortcutList || member.StoredSize > kLongestShortcutList)
        throw EFileNotWritten(reason::kDamaged);
    reader.CheckHead();
    TMemoryStream text;
    reader.Expand(member, text, codecState_, expandOptions_);
    return text.Data();
}

bool TExtractionRun::IsNotWritten(const std::string& target) const {
    const std::string path = MapRoot(target, destFolder_);
    for (const TNotWritten& file : notWritten_)
        if (os::SameFileName(file.File, path)) return true;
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

int64_t TExtractionHost::FreeBytes(const std::string& folder) {
    os::File opened = os::File::OpenFolder(folder);
    return opened.IsOpen() ? opened.VolumeFreeBytes() : -1;
}

std::string NoRoomText(const std::string& folder, int64_t needed, int64_t free) {
    return "There is not enough free space for the files of this package: they need " + ByteCount(needed) + ", and " +
           folder + " has " + ByteCount(free) + " free. Nothing was written.";
}

std::string NotStartedText(const TSetupCommand& command, const std::string& problem) {
    return "The program " + command.Text() + " could not be started" + (problem.empty() ? "." : ": " + problem);
}

TExitCode RunExtraction(TExtractionHost& host, const TRunPackage& package) {
    TExtractionRun run(host, package);
    return run.Execute();
}
