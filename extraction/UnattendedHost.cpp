/*
 * Puts the command-line switches between an extraction run and the host that would otherwise ask
 * the user. RunUnattended wraps the inner host in a TUnattendedHost; a question goes first to the
 * switches or the passwords file, and to the inner host only if they leave it open and the start
 * is not silent. The wrapper shares one TUnattended with its caller, so the log and the switches
 * outlive the run. Missing passwords set flags along the way, which Result turns into the exit
 * code afterwards. OpenLog has to come before the run, since file and command lines logged earlier
 * are dropped.
 */
#include "extraction/UnattendedHost.h"

#include "paths/Dirs.h"
#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"
#include "platform/Os.h"

// Compares against a default command line that carries the same ProtocolParameter, so that
// parameter alone does not count as a switch.
bool TUnattended::Any() const {
    TCommandLine none;
    none.ProtocolParameter = Switches.ProtocolParameter;
    return !(Switches == none);
}

// A second call does nothing once the log is open. When a folder or the file cannot be made, the
// exception leaves before the kept lines are touched, so they still wait.
void TUnattended::OpenLog(const std::string& header) {
    if (Switches.LogFile.empty() || log_) return;
    // A log in a folder that is not there yet (C:\Logs\App) is what an administrator means:
    // the folders are made, and when one cannot be, the message says which and why.
    const std::string folder = FolderPart(Switches.LogFile);
    for (std::string level : PathLevels(folder)) {
        level = StripTrailingBackslash(level);
        // An empty level or a bare drive such as "C:" is not a folder that can be made.
        if (level.empty() || level.back() == ':' || os::DirectoryExists(level)) continue;
        if (!os::MakeDirectory(level))
            throw EFCreateError("its folder " + level + " cannot be made: " + os::ErrorText(os::LastError()));
    }
    try {
        log_ = std::make_unique<TRunLog>(Switches.LogFile);
    } catch (const EFCreateError& error) {
        // The file layer's message names the file, which the caller's message names already.
        std::string reason = error.Message();
        const std::string named = "Cannot create file \"" + Switches.LogFile + "\". ";
        // Cuts the text only where it stands at the very start; a message worded differently goes
        // out whole.
        if (reason.rfind(named, 0) == 0) reason.erase(0, named.size());
        throw EFCreateError(reason);
    }
    if (!header.empty()) {
        try {
            log_->Header(header);
        } catch (const std::exception&) {
        }
    }
    std::vector<std::string> pending;
    // Emptied before writing, and after log_ is set, so LogMessage sends each line to the file
    // instead of keeping it again.
    pending.swap(pending_);
    for (const std::string& text : pending) LogMessage(text);
}

void TUnattended::LogMessage(const std::string& text) {
    if (!log_) {
        // Kept only when a log was asked for; otherwise nothing would ever empty the list.
        if (!Switches.LogFile.empty()) pending_.push_back(text);
        return;
    }
    try {
        log_->Message(text);
    } catch (const std::exception&) {
    }
}

// Unlike messages, outcomes are not kept for a log that is still closed.
void TUnattended::LogFile(TFileOutcome outcome, const std::string& destination, const std::string& reason) {
    if (!log_) return;
    try {
        log_->File(outcome, destination, reason);
    } catch (const std::exception&) {
    }
}

void TUnattended::LogCommand(const std::string& command, const std::string& outcome) {
    if (!log_) return;
    try {
        log_->Command(command, outcome);
    } catch (const std::exception&) {
    }
}

void TUnattended::FinishLog(TExitCode code) {
    if (!log_) return;
    try {
        log_->Finish(static_cast<int>(code));
    } catch (const std::exception&) {
    }
}

// The passwords file is tried first even when a dialog could ask. A silent miss is remembered, so
// that Result reports PasswordMissing whatever the run itself returns.
bool TUnattendedHost::AskPackagePassword(const TPasswordMatch& match) {
    if (state_.Passwords.Holds(match)) return true;
    if (!state_.Silent()) return inner_.AskPackagePassword(match);
    packagePasswordMissing_ = true;
    state_.LogMessage(state_.Switches.PasswordsFile.empty() ? kNoPasswordsFileText : kNoPackagePasswordText);
    return false;
}

// As other installers do, a silent start stands for the acceptance of the licence.
bool TUnattendedHost::AskLicence(const std::string& licence, bool rtf) {
    if (!state_.Silent()) return inner_.AskLicence(licence, rtf);
    state_.LogMessage(kLicenceAcceptedText);
    return true;
}

// Leaves `folder` as it was when there is no /D=.
bool TUnattendedHost::GivenDestination(std::string& folder) {
    if (!state_.Switches.HasDestination) return false;
    folder = DestinationFolder(state_.Switches.Destination);
    return true;
}

bool TUnattendedHost::AskDestination(const std::vector<TDestinationRow>& rows, std::string& folder) {
    if (GivenDestination(folder)) return true;
    // A silent start takes the package's own destination; without one it never gets this far
    // (RunUnattended).
    if (state_.Silent()) return !folder.empty();
    return inner_.AskDestination(rows, folder);
}

bool TUnattendedHost::AskFilePassword(const TPasswordMatch& match, const std::string& destinationPath) {
    if (state_.Passwords.Holds(match)) return true;
    if (!state_.Silent()) return inner_.AskFilePassword(match, destinationPath);
    // Not logged per file: RunUnattended writes one line for them all after the run.
    filePasswordMissing_ = true;
    return false;
}

TClashAnswer TUnattendedHost::AskClash(const std::string& fileName, const std::string& folder) {
    // A silent start without a given answer takes the value ClashAnswer holds anyway, whereas
    // GivenClashAnswer reports only one that was given.
    if (state_.Switches.HasClashAnswer || state_.Silent()) return state_.Switches.ClashAnswer;
    return inner_.AskClash(fileName, folder);
}

bool TUnattendedHost::GivenClashAnswer(TClashAnswer& answer) {
    if (!state_.Switches.HasClashAnswer) return false;
    answer = state_.Switches.ClashAnswer;
    return true;
}

void TUnattendedHost::Message(const std::string& text, TMessageIcon icon) {
    state_.LogMessage(text);
    if (!state_.Silent()) inner_.Message(text, icon);
}

void TUnattendedHost::Open(const std::string& path) {
    if (!state_.Switches.NoRun) inner_.Open(path);
}

void TUnattendedHost::Run(const std::string& command) {
    if (!state_.Switches.NoRun) inner_.Run(command);
}

TCommandEnd TUnattendedHost::Start(const TSetupCommand& command, bool wait) {
    // Reported as started with exit code 0, so the run sees a command that succeeded; CommandDone
    // logs what really happened.
    if (state_.Switches.NoRun) return {.Started = true, .ExitCode = 0, .Problem = {}};
    return inner_.Start(command, wait);
}

void TUnattendedHost::Finish(const std::string& text) {
    state_.LogMessage(text);
    if (!state_.Silent()) inner_.Finish(text);
}

void TUnattendedHost::CommandDone(const TSetupCommand& command, const TCommandEnd& end) {
    std::string outcome;
    // Has to be tested first, because under /NORUN Start claims the command was started. Exit
    // codes are logged signed: 0xFFFFFFFF reads as -1.
    if (state_.Switches.NoRun) outcome = "not run (/NORUN)";
    else if (!end.Started) outcome = "not started: " + end.Problem;
    else outcome = "exit code " + std::to_string(static_cast<int32_t>(end.ExitCode));
    state_.LogCommand(command.Text(), outcome);
    inner_.CommandDone(command, end);
}

void TUnattendedHost::FileDone(TFileOutcome outcome, const std::string& destinationPath, const std::string& reason) {
    state_.LogFile(outcome, destinationPath, reason);
    inner_.FileDone(outcome, destinationPath, reason);
}

// The package password outranks every other result. Skipped files only replace Success, so a more
// telling failure code is kept.
TExitCode TUnattendedHost::Result(TExitCode run) const {
    if (packagePasswordMissing_) return TExitCode::PasswordMissing;
    if (filePasswordMissing_ && run == TExitCode::Success) {
        return TExitCode::FilesNotWritten;
    }
    return run;
}

std::string DestinationFolder(const std::string& switchValue) {
    std::string folder = switchValue;
    // "C:\Apps\\" loses both backslashes, "C:\\" shrinks to "C:\" and stops there at size 3, and a
    // lone "\" is kept by the size test.
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) {
        if (folder.size() == 3 && folder[1] == ':') break;  // "C:\" stays a root
        folder.pop_back();
    }
    return folder;
}

TExitCode RunUnattended(TExtractionHost& inner, const TRunPackage& package, TUnattended& state) {
    // Checked before the run begins, because AskDestination could only refuse an empty folder
    // later on.
    if (state.Silent() && !state.Switches.HasDestination && !package.ExtractToTemp &&
        package.Install.Destination.empty()) {
        state.LogMessage(kNoDestinationText);
        return TExitCode::BadCommandLine;
    }
    // The package's passwords are the program's UTF-8 now; a plain package's were bytes of
    // the ANSI code page, as a passwords file made for it may be.
    if (text::CurrentEncoding() == text::Encoding::Ansi) state.Passwords.AddAnsiReadings();
    TUnattendedHost host(inner, state);
    const TExitCode result = host.Result(RunExtraction(host, package));
    // FilesNotWritten can also come from the run itself. Asking Result about a Success shows
    // whether a missing file password was involved, and only then is the line about passwords
    // logged.
    if (result == TExitCode::FilesNotWritten && host.Result(TExitCode::Success) == TExitCode::FilesNotWritten)
        state.LogMessage(state.Switches.PasswordsFile.empty() ? kFilePasswordsNotGivenText : kFilePasswordsMissingText);
    return result;
}
