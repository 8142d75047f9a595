/*
 * Feeds the package settings to the target one line at a time, so the order of the calls is the
 * file format itself.
 */
#include "window/PackageSettings.h"

int32_t DisplayModeOf(const std::string& line) {
    int32_t mode = 0;
    return TryParseInteger(line, mode) ? mode : 0;
}

void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target) {
    // The end is tested only between records: one cut short still runs through every setter, its
    // missing integer lines read as 0, and reaches RecordDone.
    while (!reader.Eof()) {
        target.SetTitle(reader.ReadLine());
        target.SetOpenAfterPath(reader.ReadLine());
        target.SetSiteLinkText(reader.ReadLine());
        target.SetSiteUrl(reader.ReadLine());
        target.SetAffiliateId(reader.ReadLine());
        target.SetDisplayMode(DisplayModeOf(reader.ReadLine()));
        // The cast keeps the low eight bits: 256 arrives as 0, -1 as 255.
        target.SetExtractToTemp(static_cast<uint8_t>(reader.ReadIntegerLine()));
        target.SetRunAfter(static_cast<uint8_t>(reader.ReadIntegerLine()));
        target.SetRunAfterCommand(reader.ReadLine());
        target.SetStartUrl(reader.ReadLine());
        target.SetBannerSwitch(reader.ReadIntegerLine());
        target.SetWindowWidth(reader.ReadIntegerLine());
        target.SetWindowHeight(reader.ReadIntegerLine());
        target.SetMaximized(reader.ReadIntegerLine());
        target.SetBrandLabel(reader.ReadIntegerLine());
        target.SetExtractCaption(reader.ReadLine());
        target.SetUseIcon(reader.ReadIntegerLine());
        // Not reached when an integer line of the record raises.
        target.RecordDone();
    }
}
