// INFO.PAK: records of 17 lines, each line applied as soon as it is read.
#pragma once
#include <cstdint>
#include <string>

#include "window/TextReader.h"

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

// Applies records while the file is not at its end; anything after a 17th line, even an
// empty line, starts another record. Stops with EInOutError at an integer line that holds
// no number, leaving the lines before it applied.
void ReadPackageSettings(TTextReader& reader, TPackageSettingsTarget& target);

// Line 6: a line that is not an integer as a whole counts as 0.
int32_t DisplayModeOf(const std::string& line);
