/*
 * Writes the installer's settings as "key=value" lines and reads them back, both directions
 * walking the table kInstallFields, so that a new key of an existing kind needs only a row there.
 * The words for a name clash pass through kClashWords both ways. Apart from that, KnownFolderAt
 * recognises a token at the start of a destination, and ExpandKnownFolder uses the length it
 * reports to put a real folder in the token's place.
 */
#include "package/InstallSettings.h"

#include <iterator>

#include "package/TextReader.h"

namespace {

using S = TInstallSettings;

enum class TInstallKind { Text, Flag, Clash };

// Only the member pointer that fits `kind` is set, so `kind` must be looked at before either is
// used; a Clash row has neither and goes to OnClash directly.
struct TInstallField {
    const char* key;
    TInstallKind kind;
    std::string S::*text;
    bool S::*flag;
};

const TInstallField kInstallFields[] = {
    {"destination", TInstallKind::Text, &S::Destination, nullptr},
    {"on-clash", TInstallKind::Clash, nullptr, nullptr},
    {"run-after-root", TInstallKind::Flag, nullptr, &S::RunAfterRoot},
    {"run-after-wait", TInstallKind::Flag, nullptr, &S::RunAfterWait},
    {"cleanup", TInstallKind::Flag, nullptr, &S::Cleanup},
    {"finish-message", TInstallKind::Text, &S::FinishMessage, nullptr},
};

// Indexed by the value of TClashRule, so the order must follow the enum. None gives the empty
// word, for which the writer leaves the key out.
const char* const kClashWords[] = {"", "ask", "rename", "overwrite", "skip"};

struct TKnownFolderToken {
    const char* token;
    TKnownFolder folder;
};
const TKnownFolderToken kKnownFolders[] = {
    {"<ProgramFiles>", TKnownFolder::ProgramFiles}, {"<LocalAppData>", TKnownFolder::LocalAppData},
    {"<AppData>", TKnownFolder::AppData},           {"<Documents>", TKnownFolder::Documents},
    {"<Desktop>", TKnownFolder::Desktop},           {"<Temp>", TKnownFolder::Temp},
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithIgnoringCase(const std::string& text, const char* start) {
    size_t i = 0;
    for (; start[i]; ++i)
        if (i >= text.size() || LowerAscii(text[i]) != LowerAscii(start[i])) return false;
    return true;
}

}  // namespace

// Letter case is ignored: "Overwrite" becomes "overwrite", found at index 3, which is
// TClashRule::Overwrite.
TClashRule ClashRuleOf(const std::string& word) {
    for (size_t i = 1; i < std::size(kClashWords); ++i) {
        std::string lower;
        for (char c : word) lower += LowerAscii(c);
        if (lower == kClashWords[i]) return static_cast<TClashRule>(i);
    }
    return TClashRule::None;
}

const char* ClashRuleWord(TClashRule rule) { return kClashWords[static_cast<int>(rule)]; }

std::string InstallSettingsText(const TInstallSettings& settings) {
    std::string text;
    for (const TInstallField& field : kInstallFields) {
        std::string value;
        switch (field.kind) {
        case TInstallKind::Text: value = settings.*field.text; break;
        case TInstallKind::Flag: value = settings.*field.flag ? "yes" : ""; break;
        case TInstallKind::Clash: value = ClashRuleWord(settings.OnClash); break;
        }
        if (value.empty()) continue;
        if (!ReadsBackAsLine(value))
            throw EControlTextError(std::string("the installer setting ") + field.key +
                                    " holds a line break or a Ctrl+Z (0x1A), at which the runtime's reader would cut it");
        text += std::string(field.key) + "=" + value + "\r\n";
    }
    return text;
}

TInstallSettings ReadInstallSettings(const std::string& text) {
    TInstallSettings settings;
    TTextReader reader(text);
    while (!reader.Eof()) {
        const std::string line = reader.ReadLine();
        // The first "=" ends the key, so a value may hold more of them: "finish-message=a=b" gives
        // "a=b".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        for (const TInstallField& field : kInstallFields) {
            if (key != field.key) continue;
            switch (field.kind) {
            case TInstallKind::Text: settings.*field.text = value; break;
            // Only the exact "yes" sets a flag; any other value clears it, even after an earlier
            // line set it, as the last line of a key wins.
            case TInstallKind::Flag: settings.*field.flag = value == "yes"; break;
            case TInstallKind::Clash: settings.OnClash = ClashRuleOf(value); break;
            }
        }
    }
    return settings;
}

TKnownFolder KnownFolderAt(const std::string& path, size_t& length) {
    for (const TKnownFolderToken& known : kKnownFolders)
        if (StartsWithIgnoringCase(path, known.token)) {
            length = std::char_traits<char>::length(known.token);
            return known.folder;
        }
    length = 0;
    return TKnownFolder::None;
}

std::string KnownFolderTokens() {
    std::string list;
    for (const TKnownFolderToken& known : kKnownFolders) list += (list.empty() ? "" : ", ") + std::string(known.token);
    return list;
}

std::string ExpandKnownFolder(const std::string& destination, const std::string& folder) {
    size_t length = 0;
    if (KnownFolderAt(destination, length) == TKnownFolder::None) return destination;
    // Without the folder, the rest alone would be a path to some other place.
    if (folder.empty()) return "";
    std::string rest = destination.substr(length);
    // With the folder "C:\T", both "<Temp>\Setup" and "<Temp>Setup" give "C:\T\Setup", and
    // "<Temp>" alone gives "C:\T".
    if (!rest.empty() && rest[0] != '\\') rest.insert(rest.begin(), '\\');
    return folder + rest;
}
