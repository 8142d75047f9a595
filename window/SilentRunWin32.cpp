// The host of a silent run (/S): no window, dialog or message box. The switches answer every
// question before it gets here and the log keeps the messages; what is left is the package's
// own work: its section bytes, its shortcuts and what it opens or runs.
#include <windows.h>
#include <shellapi.h>

#include "window/SilentRun.h"

#include "extraction/ExtractionRun.h"
#include "extraction/KnownFolders.h"
#include "extraction/Shortcuts.h"
#include "extraction/StartCommand.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/shell/FastShellLink.h"
#include "window/TempFiles.h"

namespace {

class TSilentHost final : public TExtractionHost {
public:

    explicit TSilentHost(const TSectionImage& image) : image_(image) {}

    std::string_view SectionData(const std::string& name) override { return image_.SectionData(name); }
    void CopySectionBytes(std::string_view part, void* buffer) override { image_.ReadBytes(part, buffer); }

    // Only reached for what the switches leave open, which in a silent run is nothing:
    // a question nobody can answer is answered no.
    bool AskPackagePassword(const TPasswordMatch&) override { return false; }
    bool AskDestination(const std::vector<TDestinationRow>&, std::string&) override { return false; }
    std::string KnownFolder(TKnownFolder folder) override { return KnownFolderPath(folder); }
    bool AskFilePassword(const TPasswordMatch&, const std::string&) override { return false; }
    TClashAnswer AskClash(const std::string&, const std::string&) override { return TClashAnswer::Skip; }
    bool AsksClashes() override { return false; }

    void BeginProgress(int) override {}
    void ShowFile(const std::string&) override {}
    void ShowFilePercent(int) override {}
    void StepOverall() override {}
    void EndProgress() override {}
    void ProcessMessages() override {}
    bool StopRequested() override { return false; }
    uint32_t TickCount() override { return os::TickCount(); }

    void Message(const std::string&, TMessageIcon) override {}

    void MakeShortcut(const TShortcutRecord& record, const std::string& destFolder) override {
        CreateShortcut(record.Target, record.Location, record.Group, record.LinkName, destFolder, shellLink_);
    }
    // What the package opens or runs is the package's own window, meant to be seen.
    void Open(const std::string& path) override {
        ShellExecuteW(nullptr, L"open", text::Widen(path).c_str(), L"", L"", SW_SHOWNORMAL);
    }
    void Run(const std::string& command) override {
        ShellExecuteW(nullptr, L"open", text::Widen(command).c_str(), L"", L"", SW_SHOWNORMAL);
    }
    TCommandEnd Start(const TSetupCommand& command, bool wait) override {
        return StartCommand(command, wait, nullptr, nullptr);
    }
    void Close() override {}

private:
    const TSectionImage& image_;
    TFastShellLink shellLink_;
};

}  // namespace

TExitCode ExtractSilently(const package::TLoadedPackage& loaded, const TSectionImage& image, TUnattended& unattended) {
    TSilentHost host(image);
    return RunUnattended(host, RunPackageOf(loaded, TempFolder()), unattended);
}
