// Package loading: the control sections become the main window's state.
#include "extraction/UnattendedHost.h"
#include "package/ControlSections.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "platform/ui/Application.h"
#include "package/ControlMember.h"
#include "window/Main.h"
#include "package/PasswordFile.h"
#include "window/PackageEncoding.h"
#include "window/TempFiles.h"
#include "platform/TextEncoding.h"

using ui::Application;

namespace {

// A box of package loading; a silent start (/S) shows none, and the log keeps the text.
void Notify(const std::string& text, UINT flags) {
    Unattended().LogMessage(text);
    if (!Unattended().Silent()) Application.MessageBox(text, "Warning", flags);
}

void NotifyException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const std::string text = ui::TApplication::ErrorBoxText(own ? own->Message() : error.what());
    Unattended().LogMessage(text);
    if (!Unattended().Silent()) Application.ShowException(error);
}

// The settings a run without a window keeps: what the run does, not how the window looks.
class TRunSettings final : public TPackageSettingsTarget {
public:
    explicit TRunSettings(TMainForm& form) : form_(form) {}

    void SetOpenAfterPath(const std::string& text) override { form_.OpenAfterPath = text; }
    void SetSiteUrl(const std::string& text) override { form_.SiteUrl = text; }
    void SetAffiliateId(const std::string& text) override { form_.AffiliateId = text; }
    void SetExtractToTemp(uint8_t value) override { form_.ExtractToTemp = value; }
    void SetRunAfter(uint8_t value) override { form_.RunAfter = value; }
    void SetRunAfterCommand(const std::string& text) override { form_.RunAfterCommand = text; }
    void SetStartUrl(const std::string& text) override { form_.StartUrl = text; }
    void SetUseIcon(int32_t value) override { form_.UseIcon = value; }

    void SetTitle(const std::string&) override {}
    void SetSiteLinkText(const std::string&) override {}
    void SetDisplayMode(int32_t) override {}
    void SetBannerSwitch(int32_t) override {}
    void SetWindowWidth(int32_t) override {}
    void SetWindowHeight(int32_t) override {}
    void SetMaximized(int32_t) override {}
    void SetBrandLabel(int32_t) override {}
    void SetExtractCaption(const std::string&) override {}
    void RecordDone() override {}

private:
    TMainForm& form_;
};

}  // namespace

void TMainForm::FormCreate() { LoadPackage(*this); }

void TMainForm::LoadWithoutWindow() {
    TRunSettings settings(*this);
    try {
        LoadPackage(settings);
    } catch (const std::exception& error) {
        // The window's creation reports such a failure in a box; here the log keeps it, and
        // a package that could not be loaded extracts nothing.
        RefuseExtraction();
        NotifyException(error);
    }
}

void TMainForm::LoadPackage(TPackageSettingsTarget& settings) {
    FileArchive.StorePath = false;
    FileArchive.MakeDirectories = false;
    FileArchive.ExceptionOnFileError = false;
    FileArchive.Key = 0;
    FileArchive.OnShowProgress = [this](int32_t percentageDone) {
        FileArchiveShowProgress(percentageDone);
        return TProgressReply::Go;
    };
    // No yield at the codec's pauses: on a preemptive system giving up the time slice answers
    // no message. This archive expands the control members before the window is shown, and the
    // extraction run keeps its window answering with its own progress, paced by time.
    SectionNames = std::make_unique<TStringList>();
    ProtectedFiles = std::make_unique<TStringList>();
    FilePasswords = std::make_unique<TStringList>();
    LoadOwnImage();
    if (const TPackageCheck check = CheckOwnImage(); check.condition == TPackageCondition::Damaged) {
        RefuseExtraction();
        Notify(DamagedPackageMessage(check), MB_OK | MB_ICONERROR);
        Application.Terminate();
        return;
    }
    const std::string_view image = ImageBuffer();
    if (image.size() < 3 || image[2] != 0) {
        Notify("This is not a branded executable! You must use Trovesmith to build a valid executable!",
               MB_OK | MB_ICONWARNING);
        ExitCode = TExitCode::DamagedPackage;
        Application.Terminate();
    }

    // The encoding comes before any name or text of the package reaches the system. The mark
    // is no file of the package: it leaves the list the run walks.
    std::vector<std::string> names;
    const package::TTextEncodingMark mark = OwnTextEncodingMark(names);
    if (mark == package::TTextEncodingMark::Damaged) {
        RefuseExtraction();
        Notify(std::string("This package is damaged: its ") + package::kTextEncodingSection +
                   " section cannot be read. Nothing can be extracted from it.",
               MB_OK | MB_ICONERROR);
        Application.Terminate();
        return;
    }
    text::SetEncoding(mark == package::TTextEncodingMark::Utf8 ? text::Encoding::Utf8 : text::Encoding::Ansi);
    // A control section whose stored data do not match their checksum fails closed, below.
    FileArchive.StoredCheck =
        mark == package::TTextEncodingMark::Utf8 ? TStoredCheck::Always : TStoredCheck::WhenGiven;
    for (const std::string& name : names)
        if (name != package::kTextEncodingSection) SectionNames->Add(name);
    std::string section;  // the one being loaded, for the message when it fails
    try {
        LoadControlSections(section, settings);
    } catch (const std::exception& error) {
        // Whatever was not read (the passwords above all) must not be skipped by a run:
        // a package that cannot be read whole extracts nothing.
        RefuseExtraction();
        NotifyException(error);
        Notify("This package is damaged: its " + section + " section cannot be read. Nothing can be extracted from it.",
               MB_OK | MB_ICONERROR);
    }
}

void TMainForm::RefuseExtraction() {
    ExtractionRefused = true;
    if (btnExtract) btnExtract->SetEnabled(false);
    ExitCode = TExitCode::DamagedPackage;
}

// The web view and the rich-text view read only files: the member goes to a file of our
// own, never to the name stored in the archive.
std::string TMainForm::ExpandToTempFile(const std::string& archiveBytes, const std::string& suffix) {
    std::string path = tempFiles_.Make(suffix);
    try {
        TFileStream out(path, FileMode::Create);
        ExpandControlMember(archiveBytes, out, codecState_, TCodecEvents(FileArchive.OnShowProgress), FileArchive.StoredCheck);
    } catch (...) {
        tempFiles_.Remove(path);
        throw;
    }
    return path;
}

void TMainForm::LoadControlSections(std::string& section, TPackageSettingsTarget& settings) {
    const char* const order[] = {package::kDocumentSection, package::kIconSection, package::kPasswordSection,
                                 package::kCipherSection, package::kInfoSection, package::kInstallSection,
                                 package::kLicenceSection};
    for (const char* name : order) {
        int index = SectionNames->IndexOf(name);
        if (index < 0) continue;
        section = name;
        std::string archiveBytes = ReadSection(name);
        SectionNames->Delete(index);
        os::SetCurrentDir(TempFolder());
        if (section == package::kDocumentSection) {
            DocumentFile = ExpandToTempFile(archiveBytes, ".htm");
        } else if (section == package::kIconSection) {
            IconFile = ExpandToTempFile(archiveBytes, ".ico");
        } else if (section == package::kCipherSection) {
            // Bytes, no archive: what turns the passwords into the keys of the encrypted files.
            Keys = std::make_unique<package::TKeyRing>(package::DecodeCipherSection(archiveBytes));
        } else if (section == package::kPasswordSection) {
            TTextReader reader(ExpandControlMember(archiveBytes, codecState_, TCodecEvents(FileArchive.OnShowProgress), FileArchive.StoredCheck));
            ReadPasswordFile(reader, PackagePassword, *ProtectedFiles, *FilePasswords, text::CurrentEncoding());
        } else if (section == package::kInstallSection) {
            Install = ReadInstallSettings(ExpandControlMember(archiveBytes, codecState_, TCodecEvents(FileArchive.OnShowProgress), FileArchive.StoredCheck));
        } else if (section == package::kLicenceSection) {
            Licence = ExpandControlMember(archiveBytes, codecState_, TCodecEvents(FileArchive.OnShowProgress), FileArchive.StoredCheck);
            LicenceRtf = Licence.rfind("{\\rtf", 0) == 0;
            HasLicence = true;
        } else {
            TTextReader reader(ExpandControlMember(archiveBytes, codecState_, TCodecEvents(FileArchive.OnShowProgress), FileArchive.StoredCheck));
            ReadPackageSettings(reader, settings, text::CurrentEncoding());
        }
    }
}
