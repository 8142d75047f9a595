// The extraction run that the Extract button starts: package password, destination, every
// package file written below the destination with its own password and name-clash questions,
// the shortcuts, then the document and program named by the package, and the end of the program.
//
// The run decides and writes; everything else goes through TExtractionHost: the questions,
// the progress, the messages, the links and the shell. So the whole run can be played through
// with answers given in advance and real files in a scratch folder, and a host that answers
// from the command line instead of dialogs fits in where the windows do today.
//
// Files are written only by their full destination path, never through the current folder.
// A file that is not written for any reason but the user's own choice is collected with a short
// reason and shown in one box at the end; after such a failure nothing is opened or run, and no
// shortcut points at a file that is missing.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/PasswordMatch.h"
#include "extraction/RunAnswers.h"
#include "extraction/SetupCommand.h"
#include "package/InstallSettings.h"
#include "package/PackageLoading.h"
#include "package/ShortcutList.h"
#include "platform/StringList.h"
#include "extraction/ExitCode.h"

// Longest full path the system takes, in its long form (\\?\UNC\ in front and the final zero
// included), and longest name of one file or folder; counted in the system's UTF-16
// characters. A path past either is not written: the path is too long.
constexpr size_t kLongestPath = 32767 - 9;
constexpr size_t kLongestName = 255;
// How often the progress repaints and waiting window messages are let through during a file.
constexpr uint32_t kRepaintIntervalMs = 100;

// What the run knows of the package before it starts.
struct TRunPackage {
    std::vector<std::string> Sections;  // every section of the image, in image order
    std::vector<std::string> Walked;    // the sections walked: those package loading left in SectionNames
    std::vector<package::TBlockFile> BlockFiles;  // the files of blocks
    std::vector<int32_t> WalkedBlockFiles;        // for each of Walked, its index in BlockFiles; -1: a section
    std::vector<std::string> UnreadableNames;  // names that cannot be represented: never written
    TStringList ProtectedFiles;         // per-file password gate: section names ...
    TStringList FilePasswords;          // ... and their passwords, entry by entry
    std::string PackagePassword;        // empty: none
    // An encrypted package's keys (CIPHER.PAK), unlocked as the run goes; null: not encrypted.
#ifndef TS_MEASURE_WITHOUT_ENCRYPTION
    package::TKeyRing* Keys = nullptr;
#else
    static constexpr package::TKeyRing* Keys = nullptr;
#endif
    bool ExtractToTemp = false;
    std::string TempFolder;             // with its final backslash
    std::string OpenAfterPath;          // may hold <root>; empty: nothing
    bool RunAfter = false;
    std::string RunAfterCommand;        // passed on unchanged, unless Install says otherwise
    // The installer's settings (INSTALL.PAK); a package without them has the defaults, which
    // change nothing.
    TInstallSettings Install;
    bool HasLicence = false;            // LICENCE.PAK: the user accepts it before anything is written
    std::string Licence;                // an RTF document, or a text in the package's encoding
    bool LicenceRtf = false;
};

// What the run takes from a loaded package; `tempFolder` with its final backslash. The keys
// stay the loaded package's, which must outlive the run.
TRunPackage RunPackageOf(const package::TLoadedPackage& loaded, const std::string& tempFolder);

// A row of the destination dialog's list.
struct TDestinationRow {
    std::string File;    // the file part of the section name
    std::string Folder;  // DisplayFolder of the section name
    bool operator==(const TDestinationRow&) const = default;
};

enum class TMessageIcon { Warning, Error };

class TExtractionHost {
public:
    virtual ~TExtractionHost() = default;

    // The bytes of the section with exactly this name (empty when there is none); they stay
    // valid until the next call.
    virtual std::string_view SectionData(const std::string& name) = 0;
    // Copies `part`, a stretch of what SectionData gave, into `buffer`. A host whose sections
    // lie in a mapped file reads them from the file, which costs less for long stretches.
    virtual void CopySectionBytes(std::string_view part, void* buffer) {
        if (!part.empty()) std::memcpy(buffer, part.data(), part.size());
    }

    // False: the run is cancelled before anything is written. True once a password that
    // matches has been given.
    virtual bool AskPackagePassword(const TPasswordMatch& match) = 0;
    // The package's licence; false: not accepted, and the run is cancelled before anything is
    // written.
    virtual bool AskLicence(const std::string& /*licence*/, bool /*rtf*/) { return true; }
    // A destination given before the run (/D=), which takes the place of the package's and of
    // the question.
    virtual bool GivenDestination(std::string& /*folder*/) { return false; }
    // False: cancelled. Otherwise `folder` is the destination, normally without a final
    // backslash. On entry `folder` holds the package's own destination, or is empty.
    virtual bool AskDestination(const std::vector<TDestinationRow>& rows, std::string& folder) = 0;
    // Where a known folder lies on this system (no final backslash); empty when unknown.
    virtual std::string KnownFolder(TKnownFolder /*folder*/) { return ""; }
    // Free bytes on the volume that holds the existing folder; -1 when the system does not say.
    virtual int64_t FreeBytes(const std::string& folder);
    // False: this file is skipped. `destinationPath` is where it would be written.
    virtual bool AskFilePassword(const TPasswordMatch& match, const std::string& destinationPath) = 0;
    // A file `fileName` is already in `folder` (no final backslash).
    virtual TClashAnswer AskClash(const std::string& fileName, const std::string& folder) = 0;
    // The answer to every clash given before the run (/O=), which takes the place of the
    // package's own.
    virtual bool GivenClashAnswer(TClashAnswer& /*answer*/) { return false; }
    // Whether AskClash asks a person; a silent run answers with the switches' default.
    virtual bool AsksClashes() { return true; }

    // The progress of the section loop: BeginProgress before the first section, EndProgress
    // after the last or at a stop; between the two the window takes no input but the stop.
    virtual void BeginProgress(int sections) = 0;
    virtual void ShowFile(const std::string& fileName) = 0;
    virtual void ShowFilePercent(int percent) = 0;
    virtual void StepOverall() = 0;
    virtual void EndProgress() = 0;
    // Lets waiting window messages through (the stop request among them).
    virtual void ProcessMessages() = 0;
    virtual bool StopRequested() = 0;
    virtual uint32_t TickCount() = 0;

    // One message with one OK button, caption "Warning".
    virtual void Message(const std::string& text, TMessageIcon icon) = 0;

    // One shortcut-list record, its target mapped onto `destFolder`.
    virtual void MakeShortcut(const TShortcutRecord& record, const std::string& destFolder) = 0;
    // Through the shell; the outcome is not looked at.
    virtual void Open(const std::string& path) = 0;
    virtual void Run(const std::string& command) = 0;
    // A command of a package whose settings say so: the program with its parameters in its
    // folder, waited for when `wait` (the window answering meanwhile).
    virtual TCommandEnd Start(const TSetupCommand& /*command*/, bool /*wait*/) { return {}; }
    // The package's message after a complete run.
    virtual void Finish(const std::string& /*text*/) {}
    // The end of the run that ends the program.
    virtual void Close() = 0;

    // What became of one package file, at its destination path; `reason` is empty for a
    // written file. For a log: the run itself does not depend on it.
    virtual void FileDone(TFileOutcome, const std::string& /*destinationPath*/, const std::string& /*reason*/) {}
    // A line for the log alone, such as a shortcut that was not made.
    virtual void Note(const std::string& /*text*/) {}
    // How the package's command ended, for a log.
    virtual void CommandDone(const TSetupCommand&, const TCommandEnd&) {}
};

// Runs the whole extraction; the result is what the process should end with (Success, Cancelled,
// FilesNotWritten, or the exit code of a command waited for). A run cancelled at the package
// password, the licence or the destination changes nothing and does not close.
TExitCode RunExtraction(TExtractionHost& host, const TRunPackage& package);

// The message of a run stopped by the user.
inline constexpr const char* kStoppedText = "Stopped by user!";

// The message of a destination without room for the package's files: its volume, what the
// files need and what is free.
std::string NoRoomText(const std::string& folder, int64_t needed, int64_t free);
// The message of a package command that could not be started.
std::string NotStartedText(const TSetupCommand& command, const std::string& problem);
