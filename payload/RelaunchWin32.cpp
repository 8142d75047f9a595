// The relaunch protocol's host in the running program: the real files, the shell and the
// application object.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "payload/ExeMod.h"
#include "payload/Relaunch.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"

using ui::Application;

namespace {

// What the process ends with when the protocol gave no exit code of its own: a script that
// started the package learns from it that nothing was written (not the code of a cancelled run).
constexpr int kFilesNotWritten = 3;

class TProgramHost final : public TRelaunchHost {
public:
    explicit TProgramHost(TRelaunchSwitches& switches) : switches_(switches) {}

    // The exit code of the relocated copy waited for; nothing while there is none.
    const std::optional<int>& EndCode() const { return endCode_; }

    std::string ExeName() override { return Application.ExeName(); }
    std::string FirstParameter() override { return switches_.FirstParameter(); }
    uint8_t HeaderByte(int32_t n) override { return ::HeaderByte(n); }
    char WindowsDriveLetter() override {
        std::string folder = os::WindowsDirectory();
        return folder.empty() ? '\0' : folder[0];
    }

    bool SetCurrentDir(const std::string& path) override { return os::SetCurrentDir(path); }
    uint32_t GetAttributes(const std::string& path) override { return os::GetAttributes(path); }
    bool SetAttributes(const std::string& path, uint32_t attributes) override {
        return os::SetAttributes(path, attributes);
    }
    bool FileExists(const std::string& path) override { return os::FileExists(path); }
    bool RemoveFile(const std::string& path) override { return os::RemoveFile(path); }
    bool MakeDirectory(const std::string& path) override { return os::MakeDirectory(path); }

    void LoadOwnImage() override { ::LoadOwnImage(); }
    void SaveImageToFile(const std::string& path) override { ::SaveImageToFile(path); }
    void SaveLoadedImageToFile(const std::string& path) override { SaveBytesToFile(ImageBuffer(), path); }

    // The copy runs with the same switches. The relocated copy (started without a protocol
    // parameter) is waited for when switches were given, and its exit code becomes this
    // process's: a deployment script waits for the process it started, and that one must
    // tell the result. The relay is not waited for: its target deletes it, and cannot
    // while it runs.
    void Start(const std::string& file, const std::string& parameters) override {
        const std::string switches = switches_.PassedOn();
        std::string all = parameters;
        if (!switches.empty()) all += (all.empty() ? "" : " ") + switches;
        if (parameters.empty() && switches_.Any()) {
            endCode_ = RunAndWait(file, all);
            if (endCode_) return;
        }
        const std::wstring wideAll = text::Widen(all);
        ShellExecuteW(nullptr, L"open", text::Widen(file).c_str(), all.empty() ? nullptr : wideAll.c_str(), nullptr,
                      SW_SHOW);
    }
    // The copy's exit code; nothing when it cannot be started, and the program then goes on as
    // without switches.
    static std::optional<int> RunAndWait(const std::string& file, const std::string& parameters) {
        std::wstring commandLine = text::Widen("\"" + file + "\" " + parameters);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(text::Widen(file).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return std::nullopt;
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = static_cast<DWORD>(kFilesNotWritten);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        return static_cast<int>(code);
    }
    bool Ended() override { return endCode_.has_value(); }
    void Terminate() override { Application.Terminate(); }
    uint32_t TickCount() override { return os::TickCount(); }
    void ProcessMessages() override { Application.ProcessMessages(); }
    void Warn(const std::string& text) override {
        switches_.Log(text);
        if (!switches_.Silent()) Application.MessageBox(text, "Warning", MB_OK | MB_ICONWARNING);
    }

private:
    TRelaunchSwitches& switches_;
    std::optional<int> endCode_;
};

TUnitCounter& UnitCounter() {
    static TUnitCounter counter;
    return counter;
}

}  // namespace

std::optional<int> InitializeExeMod(TRelaunchSwitches& switches) {
    if (!UnitCounter().EnterInitialization()) return std::nullopt;
    // The buffer must exist before the finalization is registered, so that it is still
    // there when the finalization runs at exit.
    ImageBuffer();
    std::atexit(FinalizeExeMod);
    try {
        TProgramHost host(switches);
        RunRelaunchProtocol(host);
        return host.EndCode();
    } catch (const std::exception& error) {
        // Nothing of the program runs yet that could handle it: report and end. Nothing was
        // written, and a script that started the package learns so from the log and the code.
        if (switches.Silent())
            switches.Log(error.what());
        else
            Application.ShowException(error);
        if (switches.Any()) switches.EndLog(kFilesNotWritten);
        return kFilesNotWritten;
    }
}

void FinalizeExeMod() {
    if (UnitCounter().EnterFinalization()) UseImage(std::string());
}
