/*
 * Turns the lines of a settings text into setter calls on a target, driven by a table whose rows
 * give a line's kind, its place in a record and the function that applies it. ReadSettings walks
 * the rows in order: ReadSettingsLine fetches the value, text is converted when an encoding was
 * given, and the row's `apply` passes it on. The reader's position is what links one line to the
 * next, so the rows must stand in file order.
 */
#include "package/PackageSettings.h"

#include "package/PackageText.h"

namespace {

using R = TSettingsRecord;
using T = TPackageSettingsTarget;

// Applying a line needs only the value read, not a whole record.
template <void (T::*Set)(const std::string&)>
void ApplyText(T& target, const std::string& text, int32_t) {
    (target.*Set)(text);
}

// The setter is a template argument, so an instance is a plain function whose address fits the
// table's `apply` pointer.
template <void (T::*Set)(int32_t)>
void ApplyNumber(T& target, const std::string&, int32_t number) {
    (target.*Set)(number);
}

// Flags keep the low 8 bits of their line.
template <void (T::*Set)(uint8_t)>
void ApplyByte(T& target, const std::string&, int32_t number) {
    (target.*Set)(static_cast<uint8_t>(number));
}

}  // namespace

// Writes only the variable the kind calls for; the other keeps the caller's value, so callers
// start each line with both cleared.
void ReadSettingsLine(TTextReader& reader, const TSettingsField& field, std::string& text, int32_t& number) {
    switch (field.kind) {
    case TSettingKind::Text: text = reader.ReadLine(); break;
    // Takes exactly one line, even an empty one, which gives 0. ReadIntegerLine would skip the
    // empty line and take its number from a later one.
    case TSettingKind::DisplayMode: number = DisplayModeOf(reader.ReadLine()); break;
    case TSettingKind::Integer: number = reader.ReadIntegerLine(); break;
    }
}

// Reading goes by a row's place, not by its `line` member. The member pointer that suits the kind
// must be set, because the record's reader and writer dereference it without a test.
const TSettingsField kSettingsFields[kSettingsLineCount] = {
    {1, "title", TSettingKind::Text, &R::title, nullptr, &ApplyText<&T::SetTitle>},
    {2, "open-after path", TSettingKind::Text, &R::openAfterPath, nullptr, &ApplyText<&T::SetOpenAfterPath>},
    {3, "site link text", TSettingKind::Text, &R::siteLinkText, nullptr, &ApplyText<&T::SetSiteLinkText>},
    {4, "site address", TSettingKind::Text, &R::siteUrl, nullptr, &ApplyText<&T::SetSiteUrl>},
    {5, "affiliate id", TSettingKind::Text, &R::affiliateId, nullptr, &ApplyText<&T::SetAffiliateId>},
    {6, "display mode", TSettingKind::DisplayMode, nullptr, &R::displayMode, &ApplyNumber<&T::SetDisplayMode>},
    {7, "extract-to-temp switch", TSettingKind::Integer, nullptr, &R::extractToTemp, &ApplyByte<&T::SetExtractToTemp>},
    {8, "run-after switch", TSettingKind::Integer, nullptr, &R::runAfter, &ApplyByte<&T::SetRunAfter>},
    {9, "run-after command", TSettingKind::Text, &R::runAfterCommand, nullptr, &ApplyText<&T::SetRunAfterCommand>},
    {10, "start address", TSettingKind::Text, &R::startUrl, nullptr, &ApplyText<&T::SetStartUrl>},
    {11, "banner switch", TSettingKind::Integer, nullptr, &R::bannerSwitch, &ApplyNumber<&T::SetBannerSwitch>},
    {12, "window width", TSettingKind::Integer, nullptr, &R::windowWidth, &ApplyNumber<&T::SetWindowWidth>},
    {13, "window height", TSettingKind::Integer, nullptr, &R::windowHeight, &ApplyNumber<&T::SetWindowHeight>},
    {14, "maximized switch", TSettingKind::Integer, nullptr, &R::maximized, &ApplyNumber<&T::SetMaximized>},
    {15, "brand label switch", TSettingKind::Integer, nullptr, &R::brandLabel, &ApplyNumber<&T::SetBrandLabel>},
    {16, "Extract button caption", TSettingKind::Text, &R::extractCaption, nullptr, &ApplyText<&T::SetExtractCaption>},
    {17, "use-icon switch", TSettingKind::Integer, nullptr, &R::useIcon, &ApplyNumber<&T::SetUseIcon>},
};

int32_t DisplayModeOf(const std::string& line) {
    int32_t mode = 0;
    // Leading spaces are accepted but trailing ones are not: " 2" gives 2, "2 " gives 0.
    return TryParseInteger(line, mode) ? mode : 0;
}

namespace {

void ReadSettings(TTextReader& reader, TPackageSettingsTarget& target, const text::Encoding* encoding) {
    // The end is tested only between records. A record cut short still runs through all its rows,
    // so its missing lines are applied as empty texts and zeros.
    while (!reader.Eof()) {
        for (const TSettingsField& field : kSettingsFields) {
            std::string text;
            int32_t number = 0;
            // An exception from a malformed integer line leaves here, so RecordDone is not called
            // for that record.
            ReadSettingsLine(reader, field, text, number);
            if (encoding && field.kind == TSettingKind::Text) text = package::TextFromPackage(text, *encoding);
            field.apply(target, text, number);
        }
        target.RecordDone();
    }
}

}  // namespace

void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target) { ReadSettings(reader, target, nullptr); }

void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target, text::Encoding encoding) {
    // The address of the by-value parameter stays valid for the whole call; a null pointer in its
    // place means that bytes are passed on unconverted.
    ReadSettings(reader, target, &encoding);
}
