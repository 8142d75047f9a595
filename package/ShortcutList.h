// The shortcut list that SHORTCUT.PAK carries: records of four text lines, one record a
// shortcut to make at the end of an extraction run.
#pragma once
#include <string>
#include <vector>

// One record of the shortcut list: four lines.
struct TShortcutRecord {
    std::string Target;    // usually below <root>
    std::string Location;  // holds "Desktop" and/or "Start Menu Programs", in any case
    std::string Group;     // folder below the Start menu's Programs folder
    std::string LinkName;  // the link file is this name + ".lnk"
    bool operator==(const TShortcutRecord&) const = default;
};

// The records of a shortcut list. Lines end at LF or CR LF, a byte 26 ends the text, the
// end is looked for before each record only, and a record cut short gets empty lines.
std::vector<TShortcutRecord> ParseShortcutList(const std::string& text);
