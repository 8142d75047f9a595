#include "package/PackageSettings.h"

namespace {

using R = TSettingsRecord;
using T = TPackageSettingsTarget;

template <std::string R::*Field, void (T::*Set)(const std::string&)>
void ApplyText(T& target, const R& values) {
    (target.*Set)(values.*Field);
}

template <int32_t R::*Field, void (T::*Set)(int32_t)>
void ApplyNumber(T& target, const R& values) {
    (target.*Set)(values.*Field);
}

// Flags keep the low 8 bits of their line.
template <int32_t R::*Field, void (T::*Set)(uint8_t)>
void ApplyByte(T& target, const R& values) {
    (target.*Set)(static_cast<uint8_t>(values.*Field));
}

void ReadField(TTextReader& reader, const TSettingsField& field, TSettingsRecord& values) {
    switch (field.kind) {
    case TSettingKind::Text: values.*field.text = reader.ReadLine(); break;
    case TSettingKind::DisplayMode: values.*field.number = DisplayModeOf(reader.ReadLine()); break;
    case TSettingKind::Integer: values.*field.number = reader.ReadIntegerLine(); break;
    }
}

}  // namespace

const TSettingsField kSettingsFields[kSettingsLineCount] = {
    {1, "title", TSettingKind::Text, &R::title, nullptr, &ApplyText<&R::title, &T::SetTitle>},
    {2, "open-after path", TSettingKind::Text, &R::openAfterPath, nullptr, &ApplyText<&R::openAfterPath, &T::SetOpenAfterPath>},
    {3, "site link text", TSettingKind::Text, &R::siteLinkText, nullptr, &ApplyText<&R::siteLinkText, &T::SetSiteLinkText>},
    {4, "site address", TSettingKind::Text, &R::siteUrl, nullptr, &ApplyText<&R::siteUrl, &T::SetSiteUrl>},
    {5, "affiliate id", TSettingKind::Text, &R::affiliateId, nullptr, &ApplyText<&R::affiliateId, &T::SetAffiliateId>},
    {6, "display mode", TSettingKind::DisplayMode, nullptr, &R::displayMode, &ApplyNumber<&R::displayMode, &T::SetDisplayMode>},
    {7, "extract-to-temp switch", TSettingKind::Integer, nullptr, &R::extractToTemp, &ApplyByte<&R::extractToTemp, &T::SetExtractToTemp>},
    {8, "run-after switch", TSettingKind::Integer, nullptr, &R::runAfter, &ApplyByte<&R::runAfter, &T::SetRunAfter>},
    {9, "run-after command", TSettingKind::Text, &R::runAfterCommand, nullptr, &ApplyText<&R::runAfterCommand, &T::SetRunAfterCommand>},
    {10, "start address", TSettingKind::Text, &R::startUrl, nullptr, &ApplyText<&R::startUrl, &T::SetStartUrl>},
    {11, "banner switch", TSettingKind::Integer, nullptr, &R::bannerSwitch, &ApplyNumber<&R::bannerSwitch, &T::SetBannerSwitch>},
    {12, "window width", TSettingKind::Integer, nullptr, &R::windowWidth, &ApplyNumber<&R::windowWidth, &T::SetWindowWidth>},
    {13, "window height", TSettingKind::Integer, nullptr, &R::windowHeight, &ApplyNumber<&R::windowHeight, &T::SetWindowHeight>},
    {14, "maximized switch", TSettingKind::Integer, nullptr, &R::maximized, &ApplyNumber<&R::maximized, &T::SetMaximized>},
    {15, "brand label switch", TSettingKind::Integer, nullptr, &R::brandLabel, &ApplyNumber<&R::brandLabel, &T::SetBrandLabel>},
    {16, "Extract button caption", TSettingKind::Text, &R::extractCaption, nullptr, &ApplyText<&R::extractCaption, &T::SetExtractCaption>},
    {17, "use-icon switch", TSettingKind::Integer, nullptr, &R::useIcon, &ApplyNumber<&R::useIcon, &T::SetUseIcon>},
};

int32_t DisplayModeOf(const std::string& line) {
    int32_t mode = 0;
    return TryParseInteger(line, mode) ? mode : 0;
}

void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target) {
    while (!reader.Eof()) {
        TSettingsRecord values;
        for (const TSettingsField& field : kSettingsFields) {
            ReadField(reader, field, values);
            field.apply(target, values);
        }
        target.RecordDone();
    }
}

std::vector<TSettingsRecord> ReadSettingsRecords(TTextReader& reader) {
    std::vector<TSettingsRecord> records;
    while (!reader.Eof()) {
        TSettingsRecord values;
        for (const TSettingsField& field : kSettingsFields) ReadField(reader, field, values);
        records.push_back(values);
    }
    return records;
}

std::string SettingsText(const TSettingsRecord& values) {
    std::string text;
    for (const TSettingsField& field : kSettingsFields) {
        std::string line = field.kind == TSettingKind::Text ? values.*field.text : std::to_string(values.*field.number);
        if (!ReadsBackAsLine(line))
            throw EControlTextError("line " + std::to_string(field.line) + " of the settings (" + field.name +
                                    ") holds a line break or a Ctrl+Z (0x1A), at which the runtime's reader would "
                                    "cut it");
        text += line + "\r\n";
    }
    return text;
}
