// Package loading's outcome becomes the main window's state, and what stopped it is told.
#include "package/ControlSections.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "platform/ui/Application.h"
#include "window/Main.h"
#include "window/TempFiles.h"

using ui::Application;

namespace {

// A box of package loading; a silent start (/S) shows none, and the log keeps the text.
void Notify(TUnattended& unattended, const std::string& text, UINT flags) {
    // The text goes to the log before the silent test, so both kinds of start record it and the
    // flag decides only whether a box appears.
    unattended.LogMessage(text);
    if (!unattended.Silent()) Application.MessageBox(text, "Warning", flags);
}

// The platform's standard error box for a failure with this message.
void NotifyError(TUnattended& unattended, const std::string& message) {
    // Built once, so that the log and the box carry the same wording.
    const std::string text = ui::TApplication::ErrorBoxText(message);
    unattended.LogMessage(text);
    if (!unattended.Silent()) Application.MessageBox(text, Application.Title(), MB_OK | MB_ICONERROR);
}

void NotifyDamagedSection(TUnattended& unattended, const std::string& section) {
    Notify(unattended, package::DamagedSectionText(section), MB_OK | MB_ICONERROR);
}

}  // namespace

void ReportUnbranded(TUnattended& unattended) {
    Notify(unattended, "This is not a branded executable! You must use Trovesmith to build a valid executable!",
           MB_OK | MB_ICONWARNING);
    Application.Terminate();
}

// The order of the tests is the order of the reports. Unreadable, DamagedImage and DamagedMark
// return before `apply`, so the window takes on nothing from such a package; DamagedSection is
// told after it, so the window already shows what could be read.
TExitCode ReportLoading(const package::TLoadedPackage& package, TUnattended& unattended,
                        const std::function<bool()>& apply, bool& refused) {
    using package::TLoadFailure;
    // Set ahead of every return, so the caller can rely on it on each path. Below, a failed
    // `apply` can only raise it to true.
    refused = !package.Extractable();
    switch (package.Failure) {
    case TLoadFailure::Unreadable:
        NotifyError(unattended, package.ErrorText);
        return TExitCode::DamagedPackage;
    case TLoadFailure::DamagedImage:
        Notify(unattended, package.DamageText, MB_OK | MB_ICONERROR);
        // Only this case and DamagedMark ask the program to end. Unreadable and DamagedSection
        // just return the code, and the window stays open.
        Application.Terminate();
        return TExitCode::DamagedPackage;
    default:
        break;
    }
    // An unbranded image was told of while it was read (ReportUnbranded).
    const TExitCode code = package.Branded ? TExitCode::Success : TExitCode::DamagedPackage;
    if (package.Failure == TLoadFailure::DamagedMark) {
        NotifyDamagedSection(unattended, package.DamagedSection);
        Application.Terminate();
        return TExitCode::DamagedPackage;
    }
    // An empty function is skipped, so a caller without a window can pass none. When `apply` fails
    // it has already told the user, and a DamagedSection report is not added.
    if (apply && !apply()) {
        refused = true;
        return TExitCode::DamagedPackage;
    }
    if (package.Failure == TLoadFailure::DamagedSection) {
        NotifyError(unattended, package.ErrorText);
        NotifyDamagedSection(unattended, package.DamagedSection);
        return TExitCode::DamagedPackage;
    }
    return code;
}

// The archive and the three lists must be set up before ReportLoading, because its callback,
// TakePackage, fills those lists through their pointers.
void TMainForm::FormCreate() {
    FileArchive.StorePath = false;
    FileArchive.MakeDirectories = false;
    FileArchive.ExceptionOnFileError = false;
    FileArchive.Key = 0;
    FileArchive.StoredCheck = package_.StoredCheck;
    FileArchive.OnShowProgress = [this](int32_t percentageDone) {
        FileArchiveShowProgress(percentageDone);
        return TProgressReply::Go;
    };
    SectionNames = std::make_unique<TStringList>();
    ProtectedFiles = std::make_unique<TStringList>();
    FilePasswords = std::make_unique<TStringList>();
    bool refused = false;
    ExitCode = ReportLoading(package_, unattended_, [this] { return TakePackage(); }, refused);
    if (refused) RefuseExtraction();
}

// The settings are applied last because they act on what is stored before them: SetDisplayMode,
// for one, opens DocumentFile at once. A failed write returns before any setting is applied.
bool TMainForm::TakePackage() {
    for (const std::string& name : package_.Walked) SectionNames->Add(name);
    // The document and the icon are files in the temporary folder, and the current folder is
    // that folder from the first control section on, as it always was.
    if (package_.ReadControlSections) os::SetCurrentDir(TempFolder());
    // Follows the file being written, so that the handler names the right section: if the document
    // succeeds and the icon throws, it already holds kIconSection.
    const char* section = package::kDocumentSection;
    try {
        if (package_.HasDocument) DocumentFile = WriteTempFile(package_.Document, ".htm");
        section = package::kIconSection;
        if (package_.HasIcon) IconFile = WriteTempFile(package_.Icon, ".ico");
    } catch (const std::exception& error) {
        NotifyError(unattended_, package::MessageOf(error));
        NotifyDamagedSection(unattended_, section);
        return false;
    }
    PackagePassword = package_.PackagePassword;
    ProtectedFiles->Assign(package_.ProtectedFiles);
    FilePasswords->Assign(package_.FilePasswords);
    package::ApplySettings(package_.Settings, *this);
    return true;
}

// The flag is what btnExtractClick tests; disabling the button only shows it. The button may still
// be null if the components have not been looked up.
void TMainForm::RefuseExtraction() {
    ExtractionRefused = true;
    if (btnExtract) btnExtract->SetEnabled(false);
    ExitCode = TExitCode::DamagedPackage;
}

std::string TMainForm::WriteTempFile(const std::string& bytes, const std::string& suffix) {
    std::string path = tempFiles_.Make(suffix);
    // The stream lives inside the try, so unwinding destroys it before the handler removes the
    // half-written file. The rethrow lets TakePackage report the section.
    try {
        TFileStream out(path, FileMode::Create);
        out.WriteBuffer(bytes.data(), bytes.size());
    } catch (...) {
        tempFiles_.Remove(path);
        throw;
    }
    return path;
}
