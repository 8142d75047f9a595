// The relaunch protocol's host in the running program: the real files, the shell and the
// application object.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "payload/ExeMod.h"
#include "payload/Relaunch.h"
#include "platform/Os.h"
#include "platform/ui/Application.h"

using ui::Application;

namespace {

class TProgramHost final : public TRelaunchHost {
public:
    std::string ExeName() override { return Application.ExeName(); }
    std::string FirstParameter() override { return CommandLineParameter(GetCommandLineA(), 1); }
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

    void Start(const std::string& file, const std::string& parameters) override {
        ShellExecuteA(nullptr, "open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                      SW_SHOW);
    }
    void Terminate() override { Application.Terminate(); }
    uint32_t TickCount() override { return os::TickCount(); }
    void ProcessMessages() override { Application.ProcessMessages(); }
    void Warn(const std::string& text) override {
        Application.MessageBox(text, "Warning", MB_OK | MB_ICONWARNING);
    }
};

TUnitCounter& UnitCounter() {
    static TUnitCounter counter;
    return counter;
}

}  // namespace

void InitializeExeMod() {
    if (!UnitCounter().EnterInitialization()) return;
    // The buffer must exist before the finalization is registered, so that it is still
    // there when the finalization runs at exit.
    ImageBuffer();
    std::atexit(FinalizeExeMod);
    try {
        TProgramHost host;
        RunRelaunchProtocol(host);
    } catch (const std::exception& error) {
        // Nothing of the program runs yet that could handle it: report and end.
        Application.ShowException(error);
        std::exit(1);
    }
}

void FinalizeExeMod() {
    if (UnitCounter().EnterFinalization()) UseImage(std::string());
}
