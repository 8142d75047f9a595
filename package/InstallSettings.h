// INSTALL.PAK, the installer's settings: an extension of the package format. A package holds
// the section only when its description uses one of these keys; without it the runtime does
// what it always did. The section's one member is a text of "key=value" lines (CR LF). One
// table names the keys for the builder's writer and the runtime's reader; the reader passes
// over keys it does not know, so that a later key needs no new section.
#pragma once
#include <string>

// What a name clash does when the package says so (`on-clash`); the /O= switch still wins.
enum class TClashRule { None, Ask, Rename, Overwrite, Skip };

struct TInstallSettings {
    // A default folder; it may begin with a known-folder token (<ProgramFiles>, <LocalAppData>,
    // <AppData>, <Documents>, <Desktop>, <Temp>).
    std::string Destination;
    TClashRule OnClash = TClashRule::None;
    // run-after-command begins with <root>\, a file of the package (quoted when it holds a
    // blank), and the rest of it are the program's parameters.
    bool RunAfterRoot = false;
    // The run waits for run-after-command and ends with its exit code.
    bool RunAfterWait = false;
    // With extract-to-temp: the files go to a new folder of their own in the temporary folder,
    // which the run removes again once the command has ended.
    bool Cleanup = false;
    std::string FinishMessage;  // shown after a complete run; empty: none

    bool operator==(const TInstallSettings&) const = default;
};

// The words of `on-clash`, and back; None for any other word.
TClashRule ClashRuleOf(const std::string& word);
const char* ClashRuleWord(TClashRule rule);

// The text ReadInstallSettings reads back as `settings`; keys at their defaults are left out.
// Raises EControlTextError when a value holds a line break or a Ctrl+Z.
std::string InstallSettingsText(const TInstallSettings& settings);

// The settings of an INSTALL.PAK text; unknown keys and lines without "=" are passed over.
TInstallSettings ReadInstallSettings(const std::string& text);

// The known-folder tokens a destination may begin with, and the folders they stand for on the
// user's system (the portable part only names them).
enum class TKnownFolder { None, ProgramFiles, LocalAppData, AppData, Documents, Desktop, Temp };
// The token at the start of `path` ("<ProgramFiles>", letter case of ASCII letters ignored)
// and its length; None (and 0) when the path begins with none.
TKnownFolder KnownFolderAt(const std::string& path, size_t& length);
// The tokens as written, for messages: "<ProgramFiles>, <LocalAppData>, ...".
std::string KnownFolderTokens();
// `destination` with its token replaced by `folder` (the known folder's path on the user's
// system, without a final backslash); a destination without a token comes back as it is, one
// whose folder is unknown (empty) comes back empty.
std::string ExpandKnownFolder(const std::string& destination, const std::string& folder);
