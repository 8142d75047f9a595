// The run's package from the loaded one.
#include "extraction/ExtractionRun.h"

namespace {

// The settings that shape a run: what it does, not how the window looks; the last record wins.
class TRunSettings final : public TPackageSettingsTarget {
public:
    // Keeps a reference to the package being filled, so each setting lands there at once and the
    // package must outlive this object.
    explicit TRunSettings(TRunPackage& package) : package_(package) {}

    void SetOpenAfterPath(const std::string& text) override { package_.OpenAfterPath = text; }
    // The stored byte becomes a flag: 0 is false, and any other value, such as 1 or 255, is true.
    void SetExtractToTemp(uint8_t value) override { package_.ExtractToTemp = value != 0; }
    void SetRunAfter(uint8_t value) override { package_.RunAfter = value != 0; }
    void SetRunAfterCommand(const std::string& text) override { package_.RunAfterCommand = text; }

    // The settings from here on do not affect the run. They are still overridden, with empty
    // bodies, so that the records that carry them are accepted and passed over.
    void SetTitle(const std::string&) override {}
    void SetSiteLinkText(const std::string&) override {}
    void SetSiteUrl(const std::string&) override {}
    void SetAffiliateId(const std::string&) override {}
    void SetDisplayMode(int32_t) override {}
    void SetStartUrl(const std::string&) override {}
    void SetBannerSwitch(int32_t) override {}
    void SetWindowWidth(int32_t) override {}
    void SetWindowHeight(int32_t) override {}
    void SetMaximized(int32_t) override {}
    void SetBrandLabel(int32_t) override {}
    void SetExtractCaption(const std::string&) override {}
    void SetUseIcon(int32_t) override {}
    void RecordDone() override {}

private:
    TRunPackage& package_;
};

}  // namespace

// Copies into a new package what the run needs from the loaded one, then lays the settings over
// it. Keys is taken as a plain pointer from the loaded package's owner, so the loaded package must
// stay alive for as long as the run uses the keys.
TRunPackage RunPackageOf(const package::TLoadedPackage& loaded, const std::string& tempFolder) {
    TRunPackage package;
    package.Sections = loaded.Sections;
    package.Walked = loaded.Walked;
    package.BlockFiles = loaded.BlockFiles;
    package.WalkedBlockFiles = loaded.WalkedBlockFiles;
    package.UnreadableNames = loaded.UnreadableNames;
    package.ProtectedFiles.Assign(loaded.ProtectedFiles);
    package.FilePasswords.Assign(loaded.FilePasswords);
    package.PackagePassword = loaded.PackagePassword;
#ifndef TS_MEASURE_WITHOUT_ENCRYPTION
    package.Keys = loaded.Keys.get();
#endif
    package.TempFolder = tempFolder;
    // Settings reach the package through this target, one call a setting, so a later record
    // overwrites the value of an earlier one.
    TRunSettings settings(package);
    package::ApplySettings(loaded.Settings, settings);
    package.Install = loaded.Install;
    package.HasLicence = loaded.HasLicence;
    package.Licence = loaded.Licence;
    package.LicenceRtf = loaded.LicenceRtf;
    return package;
}
