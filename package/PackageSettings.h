// INFO.PAK, the package settings: records of 17 lines, CR LF line ends. One table describes
// the lines; the runtime's reader applies each line as soon as it is read, the builder's
// writer puts a record's values on them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "package/TextReader.h"
#include "platform/TextEncoding.h"

// What the settings change; the main window implements it.
class TPackageSettingsTarget {
public:
    virtual ~TPackageSettingsTarget() = default;
    virtual void SetTitle(const std::string& text) = 0;             // line 1
    virtual void SetOpenAfterPath(const std::string& text) = 0;     // line 2
    virtual void SetSiteLinkText(const std::string& text) = 0;      // line 3
    virtual void SetSiteUrl(const std::string& text) = 0;           // line 4
    virtual void SetAffiliateId(const std::string& text) = 0;       // line 5
    virtual void SetDisplayMode(int32_t mode) = 0;                  // line 6
    virtual void SetExtractToTemp(uint8_t value) = 0;               // line 7
    virtual void SetRunAfter(uint8_t value) = 0;                    // line 8
    virtual void SetRunAfterCommand(const std::string& text) = 0;   // line 9
    virtual void SetStartUrl(const std::string& text) = 0;          // line 10
    virtual void SetBannerSwitch(int32_t value) = 0;                // line 11
    virtual void SetWindowWidth(int32_t value) = 0;                 // line 12
    virtual void SetWindowHeight(int32_t value) = 0;                // line 13
    virtual void SetMaximized(int32_t value) = 0;                   // line 14
    virtual void SetBrandLabel(int32_t value) = 0;                  // line 15
    virtual void SetExtractCaption(const std::string& text) = 0;    // line 16
    virtual void SetUseIcon(int32_t value) = 0;                     // line 17
    virtual void RecordDone() = 0;  // after line 17 of each record
};

// The values of one record as they are stored.
struct TSettingsRecord {
    std::string title;
    std::string openAfterPath;
    std::string siteLinkText;
    std::string siteUrl;
    std::string affiliateId;
    int32_t displayMode = 0;
    int32_t extractToTemp = 0;
    int32_t runAfter = 0;
    std::string runAfterCommand;
    std::string startUrl;
    int32_t bannerSwitch = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t maximized = 0;
    int32_t brandLabel = 0;
    std::string extractCaption;
    int32_t useIcon = 0;

    bool operator==(const TSettingsRecord&) const = default;
};

// How the runtime reads a line.
enum class TSettingKind {
    Text,         // the whole line
    DisplayMode,  // the whole line as an integer, 0 when it is none
    Integer,      // ReadIntegerLine
};

// One line of the record: where its value lives in a record and what applying it calls.
struct TSettingsField {
    int line;
    const char* name;
    TSettingKind kind;
    std::string TSettingsRecord::*text;  // Text lines
    int32_t TSettingsRecord::*number;    // DisplayMode and Integer lines
    // Hands the line's value (`text` or `number`, as the kind says) to the target.
    void (*apply)(TPackageSettingsTarget& target, const std::string& text, int32_t number);
};

inline constexpr int kSettingsLineCount = 17;
// The record's lines in file order.
extern const TSettingsField kSettingsFields[kSettingsLineCount];

// Applies records while the file is not at its end; anything after a 17th line, even an
// empty line, starts another record. Stops with EInOutError at an integer line that holds
// no number, leaving the lines before it applied.
void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target);
// The same with each text line taken in the package's encoding, as the program's UTF-8
// (package/PackageText.h).
void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target, text::Encoding encoding);

// The same reading, each record's values collected instead of applied.
std::vector<TSettingsRecord> ReadSettingsRecords(TTextReader& reader);

// The text ReadPackageSettings reads back as exactly one record of `values`. Raises
// EControlTextError naming the line when a text holds a byte that would end its line or the
// file (CR, LF or Ctrl+Z).
std::string SettingsText(const TSettingsRecord& values);

// Reads the line of `field` into `text` or `number`, as its kind says.
void ReadSettingsLine(TTextReader& reader, const TSettingsField& field, std::string& text, int32_t& number);

// Line 6: a line that is not an integer as a whole counts as 0.
int32_t DisplayModeOf(const std::string& line);
