// The package's main window: loads the control sections at creation and shows the
// package's title, document, links, banner and buttons.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "window/ExitCode.h"
#include "forms/MainForm.h"
#include "extraction/Archive.h"
#include "platform/StringList.h"
#include "platform/shell/FastShellLink.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "package/InstallSettings.h"
#include "package/KeyRing.h"
#include "package/PackageSettings.h"
#include "window/TempFiles.h"

class THtmlView;
class TProceedForm;

class TMainForm : public ui::TForm, public TMainFormEvents, private TPackageSettingsTarget {
public:
    TMainForm();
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
    // An encrypted package's keys (CIPHER.PAK), which the run unlocks; null: not encrypted.
    std::unique_ptr<package::TKeyRing> Keys;
    std::string IconFile;
    std::string DocumentFile;
    int32_t UseIcon = 0;
    TProceedForm* ProceedForm = nullptr;  // the progress dialog while a run goes on
    // The installer's extension, when the package carries it (INSTALL.PAK, LICENCE.PAK).
    TInstallSettings Install;
    bool HasLicence = false;
    std::string Licence;  // an RTF document, or a text in the package's encoding
    bool LicenceRtf = false;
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
    // A silent start (/S): the package loads as at the window's creation, but no window is
    // made; only the settings that shape the run are kept.
    void LoadWithoutWindow();
    // The extraction run of a silent start, after LoadWithoutWindow; the exit code.
    TExitCode ExtractSilently();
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
    // The image, its check, the encoding mark and the control sections, the settings going
    // to `settings` (the window itself, or a run without one).
    void LoadPackage(TPackageSettingsTarget& settings);
    // DOCUMENT.PAK, ICON.PAK, PASSWORD.PAK and INFO.PAK in this order, then the installer's
    // INSTALL.PAK and LICENCE.PAK; `section` names the one at work, so that a failure can say which.
    void LoadControlSections(std::string& section, TPackageSettingsTarget& settings);
    std::string ExpandToTempFile(const std::string& archiveBytes, const std::string& suffix);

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

    void NavigateIgnoringErrors(const std::string& address);
    int32_t displayMode_ = -1;  // none applied yet
    TTempFiles tempFiles_;      // the document and icon files
    TCodecState codecState_;    // for the control members
};
