// An extraction run started with switches: the questions the switches answer are answered
// here, the rest go to the host underneath (the dialogs, or in a silent run a host without
// windows); every file's outcome and every message also go to the log.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "extraction/CommandLine.h"
#include "extraction/ExtractionRun.h"
#include "extraction/PasswordsFile.h"
#include "extraction/RunLog.h"

// The switches the process was started with and its log, for the whole process.
class TUnattended {
public:
    TCommandLine Switches;
    TPasswordsFile Passwords;

    // Whether any switch was given: without one the program behaves as it always has.
    bool Any() const;
    bool Silent() const { return Switches.Silent; }

    // Creates the /LOG= file (nothing without one), and the folders it needs, and writes the
    // header line `header` (see RunLog.h) and the lines kept until then; raises EFCreateError
    // saying what could not be made, and why.
    void OpenLog(const std::string& header = "");
    bool LogOpen() const { return log_ != nullptr; }
    // Lines before the log is open wait for it. A line that cannot be written is lost
    // rather than costing the run anything.
    void LogMessage(const std::string& text);
    void LogFile(TFileOutcome outcome, const std::string& destination, const std::string& reason);
    void LogCommand(const std::string& command, const std::string& outcome);
    void FinishLog(TExitCode code);

private:
    std::unique_ptr<TRunLog> log_;
    std::vector<std::string> pending_;
};

// The message of a silent start that has nowhere to extract to.
inline constexpr const char* kNoDestinationText =
    "The switch /S needs /D=FOLDER: this package does not extract to the temporary folder.";
inline constexpr const char* kNoPackagePasswordText = "The package password is not in the passwords file.";
inline constexpr const char* kFilePasswordsMissingText = "Some files were skipped: their passwords are not in the passwords file.";
// The same without a passwords file: nothing but the switch was missing.
inline constexpr const char* kNoPasswordsFileText =
    "The package needs a password, and no passwords file was given: start it with /PASSWORDS=FILE.";
inline constexpr const char* kFilePasswordsNotGivenText =
    "Some files were skipped: they need passwords, and no passwords file was given (/PASSWORDS=FILE).";
inline constexpr const char* kLicenceAcceptedText = "The licence is accepted by the switch /S.";

class TUnattendedHost final : public TExtractionHost {
public:
    // `inner` takes whatever the switches leave open; `state` holds the switches and the log.
    TUnattendedHost(TExtractionHost& inner, TUnattended& state) : inner_(inner), state_(state) {}

    std::string_view SectionData(const std::string& name) override { return inner_.SectionData(name); }
    void CopySectionBytes(std::string_view part, void* buffer) override { inner_.CopySectionBytes(part, buffer); }
    bool AskPackagePassword(const TPasswordMatch& match) override;
    bool AskLicence(const std::string& licence, bool rtf) override;
    bool GivenDestination(std::string& folder) override;
    bool AskDestination(const std::vector<TDestinationRow>& rows, std::string& folder) override;
    std::string KnownFolder(TKnownFolder folder) override { return inner_.KnownFolder(folder); }
    int64_t FreeBytes(const std::string& folder) override { return inner_.FreeBytes(folder); }
    bool AskFilePassword(const TPasswordMatch& match, const std::string& destinationPath) override;
    TClashAnswer AskClash(const std::string& fileName, const std::string& folder) override;
    bool GivenClashAnswer(TClashAnswer& answer) override;
    bool AsksClashes() override { return !state_.Silent() && inner_.AsksClashes(); }

    void BeginProgress(int sections) override { inner_.BeginProgress(sections); }
    void ShowFile(const std::string& fileName) override { inner_.ShowFile(fileName); }
    void ShowFilePercent(int percent) override { inner_.ShowFilePercent(percent); }
    void StepOverall() override { inner_.StepOverall(); }
    void EndProgress() override { inner_.EndProgress(); }
    void ProcessMessages() override { inner_.ProcessMessages(); }
    bool StopRequested() override { return inner_.StopRequested(); }
    uint32_t TickCount() override { return inner_.TickCount(); }

    void Message(const std::string& text, TMessageIcon icon) override;
    void MakeShortcut(const TShortcutRecord& record, const std::string& destFolder) override {
        inner_.MakeShortcut(record, destFolder);
    }
    void Open(const std::string& path) override;
    void Run(const std::string& command) override;
    TCommandEnd Start(const TSetupCommand& command, bool wait) override;
    void Finish(const std::string& text) override;
    void Close() override { inner_.Close(); }
    void FileDone(TFileOutcome outcome, const std::string& destinationPath, const std::string& reason) override;
    void Note(const std::string& text) override {
        state_.LogMessage(text);
        inner_.Note(text);
    }
    void CommandDone(const TSetupCommand& command, const TCommandEnd& end) override;

    // What the process ends with after the run returned `run`: a silent run that lacked the
    // package password ends with PasswordMissing, one that skipped files for lack of their
    // passwords with FilesNotWritten.
    TExitCode Result(TExitCode run) const;

private:
    TExtractionHost& inner_;
    TUnattended& state_;
    bool packagePasswordMissing_ = false;
    bool filePasswordMissing_ = false;
};

// The destination /D= names, as the run takes it: without a final backslash unless it is a
// drive's root.
std::string DestinationFolder(const std::string& switchValue);

// The whole run under the switches; a silent start that has nowhere to extract to is a bad
// command line and writes nothing.
TExitCode RunUnattended(TExtractionHost& inner, const TRunPackage& package, TUnattended& state);
