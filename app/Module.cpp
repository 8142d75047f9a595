// Program entry of the self-extracting package: the switches, the application object, the
// main window (whose creation loads the package) and the message loop, or in a silent start
// the run without any window.
#include <windows.h>

#include "extraction/LogHeader.h"
#include "extraction/UnattendedHost.h"
#include "paths/Dirs.h"
#include "payload/Relaunch.h"
#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "window/Main.h"
#include "window/PackageEncoding.h"

using ui::Application;

namespace {

std::string MessageOf(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    return own ? own->Message() : error.what();
}

// The switches, read before the relaunch protocol moves the current folder, so that relative
// names mean what they meant where the program was started. False: a bad command line,
// already reported.
bool ReadSwitches(TUnattended& unattended) {
    const std::string line = text::Narrow(GetCommandLineW());
    try {
        const bool relay = UpperCaseAscii(FilePart(Application.ExeName())) == "TEMP0A0.EXE";
        unattended.Switches = ParseCommandLine(line, relay);
        MakePathsAbsolute(unattended.Switches, os::CurrentDir());
        const std::string& passwords = unattended.Switches.PasswordsFile;
        if (!passwords.empty()) {
            try {
                unattended.Passwords = TPasswordsFile::Read(passwords);
            } catch (const std::exception&) {
                throw EBadCommandLine("The passwords file " + passwords + " cannot be read.");
            }
        }
        return true;
    } catch (const std::exception& error) {
        if (!AsksSilence(line))
            Application.MessageBox(Application.ErrorBoxText(MessageOf(error)), Application.Title(),
                                   MB_OK | MB_ICONERROR);
        return false;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application.Initialize();
    Application.SetTitle("Trovesmith");
    // Before the switches: their names are read in the package's encoding.
    ChooseTextEncoding();
    TUnattended& unattended = Unattended();
    if (!ReadSwitches(unattended)) return static_cast<int>(TExitCode::BadCommandLine);
    if (unattended.Switches.ShowHelp) {
        if (!unattended.Silent())
            Application.MessageBox(CommandLineHelp(), Application.Title(), MB_OK | MB_ICONINFORMATION);
        return static_cast<int>(TExitCode::Success);
    }
    InitializeExeMod();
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
    TExitCode exitCode;
    {
        TMainForm mainForm;
        if (unattended.Silent()) {
            mainForm.LoadWithoutWindow();
            exitCode = mainForm.ExtractSilently();
        } else {
            mainForm.Create();
            Application.Run();
            exitCode = mainForm.ExitCode;
        }
    }
    unattended.FinishLog(exitCode);
    return static_cast<int>(exitCode);
}
