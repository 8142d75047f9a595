// Program entry of the self-extracting package: the switches, the application object, the
// main window (whose creation loads the package) and the message loop, or in a silent start
// the run without any window.
#include <windows.h>

#include "app/FaultExit.h"
#include "extraction/LogHeader.h"
#include "extraction/UnattendedHost.h"
#include "paths/Dirs.h"
#include "payload/ImageSectionSource.h"
#include "payload/Relaunch.h"
#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "window/Main.h"
#include "window/SilentRun.h"

using ui::Application;

namespace {

std::string MessageOf(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    return own ? own->Message() : error.what();
}

// The switches, read and made full before anything moves the current folder (the relaunch
// protocol, package loading), so that relative and drive-relative names mean what they meant
// where the program was started. False: a bad command line, already reported.
bool ReadSwitches(const std::wstring& wide, TUnattended& unattended) {
    try {
        const std::string line = text::Narrow(wide);
        const bool relay = UpperCaseAscii(FilePart(Application.ExeName())) == kRelayProgramName;
        unattended.Switches = ParseCommandLine(line, relay);
        MakePathsAbsolute(unattended.Switches, os::FullPath);
        CheckSwitchFiles(unattended.Switches, relay);
        const std::string& passwords = unattended.Switches.PasswordsFile;
        if (!passwords.empty()) {
            try {
                unattended.Passwords = TPasswordsFile::Read(passwords);
            } catch (const EPasswordsFileTooLarge&) {
                throw;
            } catch (const std::exception&) {
                throw EBadCommandLine("The passwords file " + passwords + " cannot be read.");
            }
        }
        return true;
    } catch (const std::exception& error) {
        if (!AsksSilence(text::NarrowForDisplay(wide)))
            Application.MessageBox(Application.ErrorBoxText(MessageOf(error)), Application.Title(),
                                   MB_OK | MB_ICONERROR);
        return false;
    }
}

// The relaunch protocol sees the switches and the log through this.
class TRelaunchSwitchesOf final : public TRelaunchSwitches {
public:
    TRelaunchSwitchesOf(const std::wstring& commandLine, TUnattended& unattended)
        : commandLine_(commandLine), unattended_(unattended) {}

    std::string FirstParameter() const override { return CommandLineParameter(text::Narrow(commandLine_), 1); }
    std::string PassedOn() const override { return SwitchesFor(unattended_.Switches); }
    bool Any() const override { return unattended_.Any(); }
    bool Silent() const override { return unattended_.Silent(); }
    void Log(const std::string& text) override { unattended_.LogMessage(text); }
    void EndLog(int exitCode) override {
        try {
            unattended_.OpenLog();
            unattended_.FinishLog(static_cast<TExitCode>(exitCode));
        } catch (const std::exception&) {  // nothing left to report it to
        }
    }

private:
    const std::wstring& commandLine_;
    TUnattended& unattended_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application.Initialize();
    Application.SetTitle("Trovesmith");
    // The command line and the package are read here once, and what they say is passed down.
    const std::wstring commandLine = GetCommandLineW();
    TUnattended unattended;
    if (!ReadSwitches(commandLine, unattended)) return static_cast<int>(TExitCode::BadCommandLine);
    InstallFaultExit(unattended);
    if (unattended.Switches.ShowHelp) {
        if (!unattended.Silent())
            Application.MessageBox(CommandLineHelp(), Application.Title(), MB_OK | MB_ICONINFORMATION);
        return static_cast<int>(TExitCode::Success);
    }
    TRelaunchSwitchesOf relaunchSwitches(commandLine, unattended);
    if (const std::optional<int> code = InitializeExeMod(relaunchSwitches)) return *code;
    if (unattended.Any()) {
        // Handed over to a copy of the program (the relay): the copy runs with the switches
        // and keeps the log; this process leaves no trace.
        if (Application.Terminated()) return static_cast<int>(TExitCode::Success);
        try {
            unattended.OpenLog(LogHeader());
        } catch (const std::exception& error) {
            if (!unattended.Silent())
                Application.MessageBox("The log file " + unattended.Switches.LogFile + " cannot be created: " +
                                           MessageOf(error),
                                       Application.Title(), MB_OK | MB_ICONERROR);
            return static_cast<int>(TExitCode::BadCommandLine);
        }
    }
    // The package is read once, before any window: the window shows it, a silent run extracts
    // it. The expansions let waiting messages through; no window has a progress to show yet.
    const package::TLoadedPackage package = LoadOwnPackage(
        TCodecEvents([](int32_t) {
            Application.ProcessMessages();
            return TProgressReply::Go;
        }),
        [&unattended] { ReportUnbranded(unattended); });
    text::SetEncoding(package.Encoding);
    TExitCode exitCode;
    if (unattended.Silent()) {
        // Loading's failures go to the log; a package that is not fit extracts nothing.
        bool refused = false;
        exitCode = ReportLoading(package, unattended, {}, refused);
        if (exitCode == TExitCode::Success) exitCode = ExtractSilently(package, ProcessImage(), unattended);
    } else {
        TMainForm mainForm(package, ProcessImage(), unattended);
        mainForm.Create();
        Application.Run();
        exitCode = mainForm.ExitCode;
    }
    unattended.FinishLog(exitCode);
    return static_cast<int>(exitCode);
}
