// The record as a whole: the builder's writer and the verifier's reading. Apart from the
// runtime's reader so that the runtime does not carry them.
#include "package/PackageSettings.h"

std::vector<TSettingsRecord> ReadSettingsRecords(TTextReader& reader) {
    std::vector<TSettingsRecord> records;
    while (!reader.Eof()) {
        TSettingsRecord& values = records.emplace_back();
        for (const TSettingsField& field : kSettingsFields) {
            std::string text;
            int32_t number = 0;
            ReadSettingsLine(reader, field, text, number);
            if (field.kind == TSettingKind::Text) values.*field.text = std::move(text);
            else values.*field.number = number;
        }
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
