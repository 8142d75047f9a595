// The extraction run that the Extract button starts: package password, destination, every
// package file written below the destination with its own password and name-clash questions,
// then the shortcuts, the document and program named by the package, and the end of the program.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "extraction/Choose.h"
#include "extraction/Destination.h"
#include "extraction/GeneralPass.h"
#include "extraction/Password.h"
#include "extraction/Proceed.h"
#include "extraction/SectionPlacement.h"
#include "extraction/Shortcuts.h"
#include "paths/Dirs.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/ui/Application.h"
#include "window/Main.h"
#include "window/TempFiles.h"

using ui::Application;

namespace {

class TExtractionRun {
public:
    explicit TExtractionRun(TMainForm& form) : form_(form) {}
    ~TExtractionRun() { CloseProgress(); }
    TExtractionRun(const TExtractionRun&) = delete;
    TExtractionRun& operator=(const TExtractionRun&) = delete;

    void Execute();

private:
    bool PackagePasswordGiven();
    bool DestinationChosen();
    void Prepare();
    bool WalkSections();  // false when the user asked to stop
    void WriteSection(const std::string& workFile, const std::string& mappedPath, int member);
    bool ConfirmFilePassword(const std::string& name);
    void Finish();
    void MakeShortcuts();
    void Stop();
    void CloseProgress();
    void ReportRefused();

    TMainForm& form_;
    std::string destFolder_;
    TStringList nameList_;
    std::unique_ptr<TProceedForm> proceed_;
    std::vector<std::string> refused_;  // sections whose names lead outside the destination
};

std::string ProgramFolder() { return FolderPart(os::ExeName()); }

void TExtractionRun::Execute() {
    if (!PackagePasswordGiven() || !DestinationChosen()) return;
    Prepare();
    if (!WalkSections()) {
        Stop();
        return;
    }
    Finish();
}

bool TExtractionRun::PackagePasswordGiven() {
    if (form_.PackagePassword.empty()) return true;
    TGeneralPassForm dialog(&form_);
    dialog.ExpectedPassword = form_.PackagePassword;
    return dialog.ShowModal() == ui::mrOk;
}

bool TExtractionRun::DestinationChosen() {
    if (form_.ExtractToTemp) {
        destFolder_ = StripTrailingBackslash(TempFolder());
        return true;
    }
    TDestinationForm dialog(&form_);
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) {
        const std::string name = SectionName(n);
        if (!ContainsRoot(name)) continue;
        int row = dialog.Contents().AddRow(FilePart(name));
        dialog.Contents().SetCell(row, 1, DisplayFolder(name));
    }
    if (dialog.ShowModal() != ui::mrOk) return false;
    destFolder_ = dialog.Destination().Path();
    return true;
}

void TExtractionRun::Prepare() {
    form_.Extracting = 1;
    form_.SetEnabled(false);
    proceed_ = std::make_unique<TProceedForm>(&form_);
    form_.ProceedForm = proceed_.get();
    proceed_->Show();
    proceed_->BringToFront();
    proceed_->Overall().SetMax(form_.SectionNames->Count());
    proceed_->Overall().SetMin(0);
    proceed_->Overall().SetPosition(0);
}

// A failure while a section is being prepared ends the loop; a failure while it is being
// written only loses that section. Either way its work file goes.
bool TExtractionRun::WalkSections() {
    for (int i = 0; i < form_.SectionNames->Count(); ++i) {
        const std::string name = (*form_.SectionNames)[i];
        std::string workFile, mappedPath;
        int member = -1;
        try {
            if (!ConfirmFilePassword(name)) continue;
            proceed_->lblNow().SetCaption(FilePart(name));
            Application.ProcessMessages();
            if (form_.StopRequested) return false;
            workFile = NewTempFileName();
            ExtractSectionToFile(name, workFile);
            nameList_.Clear();
            form_.FileArchive.ListArchiveFiles(workFile, nameList_);
            mappedPath = MapRoot(name, destFolder_);
            member = MemberForSection(name, nameList_);
            if (member < 0) {
                // Nothing to write (an empty section), or a name that would lead elsewhere.
                if (nameList_.Count() > 0) refused_.push_back(name);
            } else {
                std::string folder = FolderPart(mappedPath);
                if (folder.empty()) folder = ProgramFolder();  // the shortcut list
                if (!os::DirectoryExists(folder)) CreatePathLevels(folder);
                os::SetCurrentDir(folder);
            }
            Application.ProcessMessages();
        } catch (...) {
            if (!workFile.empty()) os::RemoveFile(workFile);
            break;
        }
        try {
            proceed_->Overall().StepBy(1);
            if (member >= 0) WriteSection(workFile, mappedPath, member);
        } catch (...) {
        }
        os::RemoveFile(workFile);
    }
    return true;
}

void TExtractionRun::WriteSection(const std::string& workFile, const std::string& mappedPath, int member) {
    bool expand = true;
    if (os::FileExists(mappedPath) && !form_.ExtractToTemp) {
        TChooseForm dialog(&form_);
        dialog.lblName().SetCaption(FilePart(mappedPath));
        dialog.lblDir().SetCaption(os::CurrentDir());
        try {
            dialog.ShowModal();
        } catch (...) {
        }
        switch (dialog.Choice) {
        case TChooseForm::ChoiceRename:
            if (!os::RenameFile(mappedPath, FolderPart(mappedPath) + "old" + FilePart(mappedPath))) {
                Application.MessageBox("Unable to rename old file. Maybe another file named \"old" + nameList_[0] +
                                           "\" already exists in the directory. This file will be skipepd.",
                                       "Warning", MB_OK | MB_ICONWARNING);
                expand = false;
            }
            break;
        case TChooseForm::ChoiceOverwrite:
            break;
        default:
            expand = false;
            break;
        }
    }
    if (!expand) return;
    // Only the member named like the section is written; anything else in the archive stays there.
    TStringList only;
    only.Add(nameList_[member]);
    form_.FileArchive.ExpandArchiveFiles(workFile, &only);
}

bool TExtractionRun::ConfirmFilePassword(const std::string& name) {
    int index = FindProtectedFile(*form_.ProtectedFiles, name);
    if (index < 0) return true;
    TPasswordForm dialog(&form_);
    dialog.ExpectedPassword = (*form_.FilePasswords)[index];
    dialog.lblFName().SetCaption(MapRoot(name, destFolder_));
    proceed_->lblNow().SetCaption(FilePart(name));
    return dialog.ShowModal() == ui::mrOk;
}

void TExtractionRun::Finish() {
    CloseProgress();
    form_.SetEnabled(true);
    form_.btnExtract->SetEnabled(false);
    form_.btnHelp->SetEnabled(false);
    form_.Extracting = 0;
    ReportRefused();

    form_.SectionNames->Clear();
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) form_.SectionNames->Add(SectionName(n));
    if (form_.SectionNames->IndexOf(kShortcutSectionName) >= 0) MakeShortcuts();

    if (!form_.OpenAfterPath.empty())
        ShellExecuteA(form_.Handle(), "open", MapRoot(form_.OpenAfterPath, destFolder_).c_str(), "", "",
                      SW_SHOWNORMAL);
    if (form_.RunAfter)
        ShellExecuteA(form_.Handle(), "open", form_.RunAfterCommand.c_str(), "", "", SW_SHOWNORMAL);
    form_.Close();
}

// The loop wrote the list into the program's folder; it is read back and removed there.
// A list that cannot be read is left to the standard error box, and the run ends with it.
void TExtractionRun::MakeShortcuts() {
    form_.WorkFile = NewTempFileName();
    ExtractSectionToFile(kShortcutSectionName, form_.WorkFile);
    form_.SectionNames->Delete(form_.SectionNames->IndexOf(kShortcutSectionName));
    nameList_.Clear();
    try {
        form_.FileArchive.ListArchiveFiles(form_.WorkFile, nameList_);
    } catch (...) {
        os::RemoveFile(form_.WorkFile);
        throw;
    }
    os::RemoveFile(form_.WorkFile);
    // A name that would lead out of the program's folder was never written; it is neither read nor deleted.
    if (nameList_.Count() > 0 && MemberForSection(kShortcutSectionName, nameList_) < 0) return;
    const std::string listPath = ProgramFolder() + nameList_[0];
    CreateShortcuts(listPath, destFolder_, form_.FastShellLink);
    os::RemoveFile(listPath);
}

void TExtractionRun::Stop() {
    // The Close button has asked the application to end; a quit message still waiting would
    // take the message box down before the user has seen it.
    MSG quit;
    bool quitWaiting = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    Application.MessageBox("Stopped by user!", "Warning", MB_OK | MB_ICONERROR);
    CloseProgress();
    form_.SetEnabled(true);
    form_.Extracting = 0;
    ReportRefused();
    form_.Close();
    if (quitWaiting) PostQuitMessage(static_cast<int>(quit.wParam));
}

void TExtractionRun::CloseProgress() {
    form_.ProceedForm = nullptr;
    proceed_.reset();
}

void TExtractionRun::ReportRefused() {
    if (refused_.empty()) return;
    std::string text =
        "These files were not extracted, because their names would place them outside the destination folder:\r\n";
    for (const std::string& name : refused_) text += "\r\n" + name;
    refused_.clear();
    Application.MessageBox(text, "Warning", MB_OK | MB_ICONWARNING);
}

}  // namespace

void TMainForm::btnExtractClick() {
    if (ExtractionRefused) return;
    TExtractionRun run(*this);
    run.Execute();
}

// Also called by the expansions at start-up, before any run has a progress dialog.
void TMainForm::FileArchiveShowProgress(int32_t& percentageDone) {
    if (ProceedForm) ProceedForm->Current().SetPosition(percentageDone);
    Application.ProcessMessages();
}
