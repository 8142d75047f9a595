// The package's main window: takes on the loaded package at creation and shows the package's
// title, document, links, banner and buttons.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "extraction/ExitCode.h"
#include "forms/MainForm.h"
#include "extraction/Archive.h"
#include "extraction/UnattendedHost.h"
#include "payload/ExeMod.h"
#include "platform/StringList.h"
#include "platform/shell/FastShellLink.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "package/InstallSettings.h"
#include "package/PackageLoading.h"
#include "package/PackageSettings.h"
#include "window/RunWindow.h"
#include "window/TempFiles.h"

class THtmlView;
class TProceedForm;

class TMainForm : public ui::TForm, public TMainFormEvents, private TPackageSettingsTarget, private TRunWindow {
public:
    // `package`, read from `image` before the window exists, and `unattended`, the switches and
    // the log of the start, outlive the window.
    TMainForm(const package::TLoadedPackage& package, TSectionImage& image, TUnattended& unattended);
    ~TMainForm() override;

    // Components of the stored form.
    ui::TPanel* Panel1 = nullptr;
    ui::TButton* btnHelp = nullptr;
    ui::TButton* btnExtract = nullptr;
    ui::TButton* btnClose = nullptr;
    ui::TLabel* Label1 = nullptr;
    ui::TPanel* Panel2 = nullptr;
    ui::TShape* Shape1 = nullptr;
    ui::TImage* Image = nullptr;
    std::unique_ptr<THtmlView> HTML;
    ui::TBevel* Bevel1 = nullptr;
    TArchive FileArchive;
    ui::TPanel* titlePanel = nullptr;
    ui::TImage* Image1 = nullptr;
    ui::TRichView* RTF = nullptr;
    ui::TLabel* InfoLabel = nullptr;
    TFastShellLink FastShellLink;

    // The window's state, from package loading on.
    uint8_t Extracting = 0;
    uint8_t StopRequested = 0;
    uint8_t RunAfter = 0;
    uint8_t ExtractToTemp = 0;
    std::string PackagePassword;
    std::string StartUrl;
    std::string RunAfterCommand;
    std::string OpenAfterPath;
    std::string AffiliateId;
    std::string SiteUrl;
    std::string WorkFile;
    std::unique_ptr<TStringList> SectionNames;
    std::unique_ptr<TStringList> ProtectedFiles;
    std::unique_ptr<TStringList> FilePasswords;
    std::string IconFile;
    std::string DocumentFile;
    int32_t UseIcon = 0;
    TProceedForm* ProceedForm = nullptr;  // the progress dialog while a run goes on
    TExitCode ExitCode = TExitCode::Success;  // what the process ends with
    bool ExtractionRefused = false;  // the package cannot be read whole: nothing is extracted

    // Disables Extract for good and ends the process with DamagedPackage: for a package
    // whose control sections or data cannot be trusted.
    void RefuseExtraction();

    void FormCreate();
    void FormDestroy();
    void FormResize();
    void FormShow();
    void btnCloseClick();
    void btnHelpClick() {}
    void btnExtractClick();  // the extraction run
    const package::TLoadedPackage& Package() const { return package_; }
    void Label1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();
    void InfoLabelClick();
    void InfoLabelMouseEnter();
    void InfoLabelMouseLeave();
    void ImageClick();
    void HTMLNavigateComplete2(const std::string& url);
    void RTFURLClick(const std::string& urlText);
    void FileArchiveShowProgress(int32_t percentageDone);

private:
    void Loaded() override;  // the stored form's components into their fields
    // What loading read becomes the window's state and looks; false when a file it needs
    // cannot be made, which is reported as the section's damage.
    bool TakePackage();
    // The web view and the rich-text view read only files: a member goes to a file of our own,
    // never to the name stored in the archive.
    std::string WriteTempFile(const std::string& bytes, const std::string& suffix);

    // Package settings, applied line by line.
    void SetTitle(const std::string& text) override;
    void SetOpenAfterPath(const std::string& text) override { OpenAfterPath = text; }
    void SetSiteLinkText(const std::string& text) override;
    void SetSiteUrl(const std::string& text) override { SiteUrl = text; }
    void SetAffiliateId(const std::string& text) override { AffiliateId = text; }
    void SetDisplayMode(int32_t mode) override;
    void SetExtractToTemp(uint8_t value) override { ExtractToTemp = value; }
    void SetRunAfter(uint8_t value) override { RunAfter = value; }
    void SetRunAfterCommand(const std::string& text) override { RunAfterCommand = text; }
    void SetStartUrl(const std::string& text) override;
    void SetBannerSwitch(int32_t value) override;
    void SetWindowWidth(int32_t value) override;
    void SetWindowHeight(int32_t value) override;
    void SetMaximized(int32_t value) override;
    void SetBrandLabel(int32_t value) override;
    void SetExtractCaption(const std::string& text) override;
    void SetUseIcon(int32_t value) override { UseIcon = value; }
    void RecordDone() override { FormResize(); }

    // The window as its run's view.
    ui::TForm& Owner() override;
    void ShowRun(TProceedForm* progress) override;
    void RunOver() override;
    bool StopAsked() const override { return StopRequested != 0; }
    void AskStop() override { StopRequested = 1; }
    TFastShellLink& ShellLink() override { return FastShellLink; }
    std::string FinishCaption() const override;

    void NavigateIgnoringErrors(const std::string& address);
    int32_t displayMode_ = -1;  // none applied yet
    TTempFiles tempFiles_;      // the document and icon files
    const package::TLoadedPackage& package_;
    TSectionImage& image_;
    TUnattended& unattended_;
};

// Tells the user that the image is not a branded package (a box, or the log of a silent start)
// and asks the program to end once its message loop runs.
void ReportUnbranded(TUnattended& unattended);

// What the process ends with when loading found the package unfit, after telling the user (a
// box, or the log of a silent start) in the order loading met it; Success when it is fit.
// `apply` runs where the window takes on what was read, after the image's reports and before
// a damaged section's; it answers false when that failed and was reported. `refused`: nothing
// may be extracted.
TExitCode ReportLoading(const package::TLoadedPackage& package, TUnattended& unattended,
                        const std::function<bool()>& apply, bool& refused);
