#include "extraction/UnattendedHost.h"

#include "platform/Exceptions.h"

bool TUnattended::Any() const {
    TCommandLine none;
    none.ProtocolParameter = Switches.ProtocolParameter;
    return !(Switches == none);
}

void TUnattended::OpenLog() {
    if (Switches.LogFile.empty() || log_) return;
    log_ = std::make_unique<TRunLog>(Switches.LogFile);
    std::vector<std::string> pending;
    pending.swap(pending_);
    for (const std::string& text : pending) LogMessage(text);
}

void TUnattended::LogMessage(const std::string& text) {
    if (!log_) {
        if (!Switches.LogFile.empty()) pending_.push_back(text);
        return;
    }
    try {
        log_->Message(text);
    } catch (const std::exception&) {
    }
}

void TUnattended::LogFile(TFileOutcome outcome, const std::string& destination, const std::string& reason) {
    if (!log_) return;
    try {
        log_->File(outcome, destination, reason);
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

TUnattended& Unattended() {
    static TUnattended state;
    return state;
}

bool TUnattendedHost::AskPackagePassword(const TPasswordMatch& match) {
    if (state_.Passwords.Holds(match)) return true;
    if (!state_.Silent()) return inner_.AskPackagePassword(match);
    packagePasswordMissing_ = true;
    state_.LogMessage(kNoPackagePasswordText);
    return false;
}

bool TUnattendedHost::AskDestination(const std::vector<TDestinationRow>& rows, std::string& folder) {
    if (state_.Switches.HasDestination) {
        folder = DestinationFolder(state_.Switches.Destination);
        return true;
    }
    // A silent start without a destination never gets this far (RunUnattended).
    if (state_.Silent()) return false;
    return inner_.AskDestination(rows, folder);
}

bool TUnattendedHost::AskFilePassword(const TPasswordMatch& match, const std::string& destinationPath) {
    if (state_.Passwords.Holds(match)) return true;
    if (!state_.Silent()) return inner_.AskFilePassword(match, destinationPath);
    filePasswordMissing_ = true;
    return false;
}

TClashAnswer TUnattendedHost::AskClash(const std::string& fileName, const std::string& folder) {
    if (state_.Switches.HasClashAnswer || state_.Silent()) return state_.Switches.ClashAnswer;
    return inner_.AskClash(fileName, folder);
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

void TUnattendedHost::FileDone(TFileOutcome outcome, const std::string& destinationPath, const std::string& reason) {
    state_.LogFile(outcome, destinationPath, reason);
    inner_.FileDone(outcome, destinationPath, reason);
}

TExitCode TUnattendedHost::Result(TExitCode run) const {
    if (packagePasswordMissing_) return TExitCode::PasswordMissing;
    if (filePasswordMissing_ && run == TExitCode::Success) {
        return TExitCode::FilesNotWritten;
    }
    return run;
}

std::string DestinationFolder(const std::string& switchValue) {
    std::string folder = switchValue;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) {
        if (folder.size() == 3 && folder[1] == ':') break;  // "C:\" stays a root
        folder.pop_back();
    }
    return folder;
}

TExitCode RunUnattended(TExtractionHost& inner, const TRunPackage& package, TUnattended& state) {
    if (state.Silent() && !state.Switches.HasDestination && !package.ExtractToTemp) {
        state.LogMessage(kNoDestinationText);
        return TExitCode::BadCommandLine;
    }
    TUnattendedHost host(inner, state);
    const TExitCode result = host.Result(RunExtraction(host, package));
    if (result == TExitCode::FilesNotWritten && host.Result(TExitCode::Success) == TExitCode::FilesNotWritten)
        state.LogMessage(kFilePasswordsMissingText);
    return result;
}
