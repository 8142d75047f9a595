// The extraction run's host in the main window: the dialogs, the progress dialog, message
// boxes, the shortcut component and the shell. The run itself (ExtractionRun) decides; the
// window is seen through its run view (RunWindow.h).
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "extraction/Choose.h"
#include "extraction/Destination.h"
#include "extraction/ExtractionRun.h"
#include "extraction/GeneralPass.h"
#include "extraction/KnownFolders.h"
#include "extraction/Licence.h"
#include "extraction/Password.h"
#include "extraction/Proceed.h"
#include "extraction/Shortcuts.h"
#include "extraction/StartCommand.h"
#include "extraction/UnattendedHost.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "platform/shell/FastShellLink.h"
#include "window/Main.h"
#include "window/RunWindow.h"
#include "window/TempFiles.h"

using ui::Application;

namespace {

class TWindowHost final : public TExtractionHost {
public:
    TWindowHost(TRunWindow& window, const TSectionImage& image) : window_(window), form_(window.Owner()), image_(image) {}
    ~TWindowHost() override { CloseProgress(); }
    TWindowHost(const TWindowHost&) = delete;
    TWindowHost& operator=(const TWindowHost&) = delete;

    std::string_view SectionData(const std::string& name) override {
        // The one place the run takes a section's bytes from: a view into the mapped image.
        return image_.SectionData(name);
    }
    void CopySectionBytes(std::string_view part, void* buffer) override { image_.ReadBytes(part, buffer); }

    bool AskPackagePassword(const TPasswordMatch& match) override {
        TGeneralPassForm dialog(&form_);
        dialog.Match = &match;
        return dialog.ShowModal() == ui::mrOk;
    }

    bool AskLicence(const std::string& licence, bool rtf) override {
        TLicenceForm dialog(&form_);
        dialog.ShowLicence(licence, rtf);
        return dialog.ShowModal() == ui::mrOk;
    }

    bool AskDestination(const std::vector<TDestinationRow>& rows, std::string& folder) override {
        TDestinationForm dialog(&form_);
        for (const TDestinationRow& row : rows) {
            int index = dialog.Contents().AddRow(row.File);
            dialog.Contents().SetCell(index, 1, row.Folder);
        }
        if (!folder.empty()) dialog.Propose(folder);
        if (dialog.ShowModal() != ui::mrOk) return false;
        folder = dialog.ChosenFolder();
        return true;
    }
    std::string KnownFolder(TKnownFolder folder) override { return KnownFolderPath(folder); }

    bool AskFilePassword(const TPasswordMatch& match, const std::string& destinationPath) override {
        ShowProgressState();
        TPasswordForm dialog(&form_);
        dialog.Match = &match;
        dialog.lblFName().SetCaption(destinationPath);
        return dialog.ShowModal() == ui::mrOk;
    }

    TClashAnswer AskClash(const std::string& fileName, const std::string& folder) override {
        ShowProgressState();
        TChooseForm dialog(&form_);
        dialog.lblName().SetCaption(fileName);
        dialog.lblDir().SetCaption(folder);
        // A dialog that could not be shown leaves its choice at Cancel.
        try {
            dialog.ShowModal();
        } catch (const std::exception&) {
        }
        switch (dialog.Choice) {
        case TChooseForm::ChoiceRename:
            return TClashAnswer::Rename;
        case TChooseForm::ChoiceOverwrite:
            return TClashAnswer::Overwrite;
        default:
            return TClashAnswer::Skip;
        }
    }

    void BeginProgress(int sections) override {
        form_.SetEnabled(false);
        proceed_ = std::make_unique<TProceedForm>(&form_);
        proceed_->OnStop = [this] { window_.AskStop(); };
        window_.ShowRun(proceed_.get());
        proceed_->Show();
        proceed_->BringToFront();
        proceed_->Overall().SetMax(sections);
        proceed_->Overall().SetMin(0);
        proceed_->Overall().SetPosition(0);
        overall_ = shownOverall_ = 0;
        fileShown_ = true;
        repainted_ = false;
    }
    // The file's name and the overall count reach the dialog when it repaints (below).
    void ShowFile(const std::string& fileName) override {
        file_ = fileName;
        fileShown_ = false;
    }
    void ShowFilePercent(int percent) override {
        if (proceed_) proceed_->Current().SetPosition(percent);
    }
    void StepOverall() override { ++overall_; }
    void EndProgress() override {
        CloseProgress();
        form_.SetEnabled(true);
        window_.RunOver();
    }
    // A package of many small files, or of many sections that are refused at once, would spend
    // its run painting the progress dialog for each: it repaints, and the waiting messages (a
    // stop) are let through, at most once an interval, and always before a question.
    void ProcessMessages() override {
        const uint32_t now = os::TickCount();
        if (repainted_ && now - lastRepaint_ < kRepaintIntervalMs) return;
        repainted_ = true;
        lastRepaint_ = now;
        ShowProgressState();
        Application.ProcessMessages();
    }
    bool StopRequested() override { return window_.StopAsked(); }
    uint32_t TickCount() override { return os::TickCount(); }

    void Message(const std::string& text, TMessageIcon icon) override {
        ShowProgressState();
        // After the Close button the application has been asked to end; a quit message still
        // waiting would take the box down before the user has seen it.
        MSG quit;
        const bool quitWaiting = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        Application.MessageBox(text, "Warning",
                               MB_OK | (icon == TMessageIcon::Error ? MB_ICONERROR : MB_ICONWARNING));
        if (quitWaiting) PostQuitMessage(static_cast<int>(quit.wParam));
    }

    void MakeShortcut(const TShortcutRecord& record, const std::string& destFolder) override {
        CreateShortcut(record.Target, record.Location, record.Group, record.LinkName, destFolder, window_.ShellLink());
    }
    void Open(const std::string& path) override {
        ShellExecuteW(form_.Handle(), L"open", text::Widen(path).c_str(), L"", L"", SW_SHOWNORMAL);
    }
    void Run(const std::string& command) override {
        ShellExecuteW(form_.Handle(), L"open", text::Widen(command).c_str(), L"", L"", SW_SHOWNORMAL);
    }
    TCommandEnd Start(const TSetupCommand& command, bool wait) override {
        // The window waits with the run: it repaints, and takes no input meanwhile.
        form_.SetEnabled(false);
        const TCommandEnd end = StartCommand(command, wait, form_.Handle(), [] { Application.ProcessMessages(); });
        form_.SetEnabled(true);
        return end;
    }
    void Finish(const std::string& text) override {
        Application.MessageBox(text, window_.FinishCaption(), MB_OK | MB_ICONINFORMATION);
    }
    void Close() override { form_.Close(); }

private:
    void CloseProgress() {
        window_.ShowRun(nullptr);
        proceed_.reset();
    }

    void ShowProgressState() {
        if (!proceed_) return;
        if (!fileShown_) proceed_->lblNow().SetCaption(file_);
        if (shownOverall_ != overall_) proceed_->Overall().SetPosition(overall_);
        fileShown_ = true;
        shownOverall_ = overall_;
    }

    TRunWindow& window_;
    ui::TForm& form_;
    const TSectionImage& image_;
    std::unique_ptr<TProceedForm> proceed_;
    std::string file_;
    bool fileShown_ = true;
    int overall_ = 0, shownOverall_ = 0;
    bool repainted_ = false;  // false: the next repaint is due whatever the clock says
    uint32_t lastRepaint_ = 0;
};

}  // namespace

void TMainForm::btnExtractClick() {
    if (ExtractionRefused) return;
    const TRunPackage package = RunPackageOf(package_, TempFolder());
    TWindowHost host(*this, image_);  // the window as its run's view
    ExitCode = unattended_.Any() ? RunUnattended(host, package, unattended_) : RunExtraction(host, package);
}

// Also called by the expansions at start-up, before any run has a progress dialog.
void TMainForm::FileArchiveShowProgress(int32_t percentageDone) {
    if (ProceedForm) ProceedForm->Current().SetPosition(percentageDone);
    Application.ProcessMessages();
}

// ---- the window as the run's view

ui::TForm& TMainForm::Owner() { return *this; }

void TMainForm::ShowRun(TProceedForm* progress) {
    Extracting = progress ? 1 : 0;
    ProceedForm = progress;
}

void TMainForm::RunOver() {
    btnExtract->SetEnabled(false);
    btnHelp->SetEnabled(false);
}

std::string TMainForm::FinishCaption() const { return titlePanel ? titlePanel->Caption() : Application.Title(); }
