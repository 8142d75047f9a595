/*
 * Reads the text of a package description into settings, files, folders and shortcuts, and then
 * checks the result against the paths that really go into the package. ParseDescription drives a
 * Parser line by line; each value goes through its checks before it is stored, and each section is
 * checked as a whole when the next header or the end of the text closes it. Checks that need the
 * file list wait for CheckDescriptionAgainstFiles, which relies on the line numbers kept during
 * parsing. The first error ends the work as an EDescriptionError, while warnings gather in the
 * description. The closing functions turn the checked settings into the forms that are stored.
 */
#include "builder/PackageDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "builder/PrintableText.h"
#include "builder/VersionResource.h"
#include "package/InstallSettings.h"
#include "package/CipherSection.h"
#include "package/PasswordFile.h"
#include "package/TextReader.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"
#include "platform/StringList.h"

using package::kLeastIterations;
using package::kMostIterations;

namespace {

const std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The window's size limits: the runtime raises anything smaller to its minimum.
constexpr long kMinimumWidth = 500, kMinimumHeight = 300, kMaximumSide = 16384;

// The size test comes first because text.end() minus a longer ending would point before the
// string. The casts matter too: tolower is undefined for negative values, which a plain char holds
// for bytes from 0x80 where char is signed.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<long>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// The keys each section knows, for the nearest one to a misspelt key.
const char* const kPackageKeys[] = {
    "title", "open-after", "site-text", "site-url", "affiliate-id", "display-mode", "document", "start-url",
    "extract-to-temp", "run-after", "run-after-command", "banner", "width", "height", "maximized", "brand-label",
    "extract-caption", "icon", "use-icon", "password", "product-name", "product-version", "company", "description",
    "copyright", "privileges", "destination", "on-clash", "run-after-wait", "cleanup", "licence", "finish-message", "compression",
    "solid", nullptr};
// Each list ends with nullptr, which is where Suggestion stops walking. The lists only feed the
// "did you mean" hints; what is accepted is decided by the if chains of the reading methods, so an
// entry here does not make a key valid.
const char* const kFileKeys[] = {"path", "source", "password", "method", "solid", nullptr};
const char* const kFolderKeys[] = {"path", "source", "password", "method", "solid", "exclude", nullptr};
const char* const kShortcutKeys[] = {"target", "location", "group", "name", nullptr};
const char* const kSections[] = {"package", "file", "folder", "shortcut", nullptr};

// Edits (a letter added, dropped, changed, or two neighbours swapped) from one word to the other.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits between the first i letters of a and the first j letters of
    // b. The first row and column are the cost of building a word from nothing, or of deleting it,
    // and the answer ends up in the last corner.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours cost one edit instead of two changes. That matters for short
            // words: "wdith" is 1 away from "width", which Suggestion accepts for five letters,
            // while a distance of 2 would give no hint.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "; did you mean 'x'?" for the known word nearest to a misspelt one, when one is near enough
// to be what was meant.
std::string Suggestion(const std::string& word, const char* const* known, const char* open = "'",
                       const char* close = "'") {
    const char* best = nullptr;
    size_t bestDistance = 0;
    for (const char* const* k = known; *k; ++k) {
        const size_t distance = EditDistance(word, *k);
        // The strict comparison keeps the earlier entry on a tie, so the order of a list decides
        // between equally near words.
        if (!best || distance < bestDistance) best = *k, bestDistance = distance;
    }
    // One edit is allowed for every three letters typed, but at least 1 and at most 3. "pasword"
    // has 7 letters, so 7 / 3 = 2 edits are allowed and "password", 1 away, is offered; a word of
    // 30 letters still gets only 3.
    const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, word.size() / 3));
    if (!best || bestDistance > allowed) return "";
    return std::string("; did you mean ") + open + best + close + "?";
}

// Dropping '\r' is what lets files with CR LF line ends work, since Run cuts only at '\n'. Text
// made of blanks alone comes back empty, because the second loop stops where the first one did.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}


// Holds the state of one pass over one text: the section that is open, the keys met in it and the
// current line. An object is good for a single Run, which moves the finished description out.
class Parser {
public:
    Parser(const std::string& fileName) { description_.fileName = fileName; }

    // The order matters. UTF-16 is refused before the text is cut into lines, Finish closes the
    // last section, which no header follows, and the passwords are judged last because a [file] or
    // [folder] anywhere in the text may be the one that sets a password.
    PackageDescription Run(const std::string& text) {
        RefuseUtf16(text);
        // A byte-order mark is how some editors say UTF-8; it is no part of the first line.
        size_t pos = text.rfind(kByteOrderMark, 0) == 0 ? kByteOrderMark.size() : 0;
        // With <= the loop also runs once for an empty text, and once more for the empty piece
        // after a final newline. "a\n" therefore counts as two lines, the second of them empty.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            ++line_;
            // The raw line is checked before Line sees it, so bytes that are not UTF-8 are refused
            // in comment lines as well.
            RefuseOtherEncodings(std::string_view(text).substr(pos, end - pos));
            Line(Trim(text.substr(pos, end - pos)));
            pos = end + 1;
        }
        Finish();
        RefuseEmpty();
        WarnOfPlaceholders();
        CheckPasswords();
        // A member is not moved on return by itself, so without std::move the whole description
        // would be copied.
        return std::move(description_);
    }

private:
    [[noreturn]] void Fail(const std::string& what, int line = 0) const {
        throw EDescriptionError(PrintableText(description_.fileName + ":" + std::to_string(line ? line : line_) + ": " + what));
    }

    void Warn(const std::string& what, int line) {
        description_.warnings.push_back(PrintableText(description_.fileName + ":" + std::to_string(line) + ": " + what));
    }

    // Notepad's "Unicode" is UTF-16, which says so with its byte-order mark; without this its
    // first byte would be reported as a byte that is not UTF-8.
    void RefuseUtf16(const std::string& text) const {
        // rfind with position 0 can match only at the start of the text, so this is a starts-with
        // test that does not search the rest.
        if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0)
            Fail(std::string("the description is UTF-16 text (it begins with the byte-order mark ") +
                     (text[0] == '\xFF' ? "FF FE" : "FE FF") +
                     "); save it as UTF-8 (in Notepad: Save As, Encoding UTF-8)",
                 1);
    }

    // The window shows the stored form's texts where the description gives none.
    void WarnOfPlaceholders() {
        const auto& given = description_.packageKeyLines;
        const int line = packageLine_ ? packageLine_ : 1;
        if (!given.count("title"))
            Warn("no title is given, so the window's title panel shows \"Title\"; add title = your product's name", line);
        if (!given.count("site-text"))
            Warn("no site-text is given, so the site link at the bottom of the window shows \"Sitename\"; add "
                 "site-text (and site-url)",
                 line);
    }

    // A value is taken as written, quotes and all; a publisher who writes title = "App" most
    // likely meant App. A command may quote its program.
    void WarnOfQuotes(const std::string& key, const std::string& value) {
        // The length test keeps a value that is a single quote character from being taken for a
        // quoted one, and substr below needs the two characters. The value is stored with its
        // quotes whatever is warned here.
        if (value.size() < 2 || key == "run-after-command") return;
        const char first = value.front(), last = value.back();
        if ((first == '"' || first == '\'') && last == first)
            Warn(key + " = " + value + ": the quotes stay part of the value; write " + key + " = " +
                     value.substr(1, value.size() - 2) + " unless they are meant",
                 line_);
    }

    // Names and texts go into the package unchanged, and the package says they are UTF-8.
    void RefuseOtherEncodings(std::string_view line) const {
        if (const std::optional<TUtf8Fault> fault = FindUtf8Fault(line))
            Fail("not UTF-8 text: " + DescribeUtf8Fault(line, *fault) + "; save the description as UTF-8");
    }

    // Handles one trimmed line: a header closes the open section and starts another, and any other
    // line must be a key with its value. Blank lines and comments return before sectionEnd_ moves,
    // so they do not count as part of a section. A '#' or ';' starts a comment only at the
    // beginning of a line; later in the line it belongs to the value.
    void Line(const std::string& line) {
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            // A lone "[" fails here too, as its last character is the '[' itself, so the line has
            // at least two characters when 2 is subtracted below. A comment after the bracket is
            // refused as well.
            if (line.back() != ']') Fail("a section header must end with ']'");
            // Must come before the fields below are overwritten, because Finish reads the old
            // section's name, its key lines and its last line to place its messages.
            Finish();
            section_ = LowerCaseAscii(Trim(line.substr(1, line.size() - 2)));
            sectionLine_ = sectionEnd_ = line_;
            keysInSection_.clear();
            // The new entry is the one that back() yields until the next header, and the section's
            // keys are written into it. Only [package] is limited to one; the other sections add
            // an entry each time.
            if (section_ == "file") description_.files.push_back({}), description_.files.back().line = line_;
            else if (section_ == "folder") description_.folders.push_back({}), description_.folders.back().line = line_;
            else if (section_ == "shortcut") description_.shortcuts.push_back({});
            else if (section_ == "package") {
                if (seenPackage_) Fail("[package] given twice");
                seenPackage_ = true;
                packageLine_ = line_;
            } else {
                Fail("unknown section [" + section_ + "]; expected [package], [file], [folder] or [shortcut]" +
                     Suggestion(section_, kSections, "[", "]"));
            }
            return;
        }
        sectionEnd_ = line_;
        // Only the first '=' divides the line, so later ones stay in the value: "site-url =
        // page?a=b" gives the value "page?a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) Fail("expected 'key = value'");
        std::string key = LowerCaseAscii(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (section_.empty()) Fail("'" + key + "' before any section; start with [package]");
        // The order of these calls decides which message the user sees. CheckValue comes before
        // the value is converted, so its more specific text wins over the general one of Number,
        // and nothing is stored from a line that fails.
        RefuseRepeatedKey(key);
        CheckValue(key, value);
        WarnOfQuotes(key, value);
        if (section_ == "package") PackageKey(key, value);
        else if (section_ == "file") FileKey(description_.files.back(), key, value);
        else if (section_ == "folder") FolderKey(description_.folders.back(), key, value);
        else ShortcutKey(description_.shortcuts.back(), key, value);
    }

    // An empty value means no. For "banner" the answer is turned round on storing, since the
    // setting is hideBanner: "banner = no", and also an empty "banner =", hides it.
    bool Flag(const std::string& value) {
        std::string v = LowerCaseAscii(value);
        if (v == "yes" || v == "true" || v == "1" || v == "on") return true;
        if (v == "no" || v == "false" || v == "0" || v == "off" || v.empty()) return false;
        Fail("'" + value + "' is not yes or no");
    }

    // The whole value must be used up, so "12px" fails at the 'p'. Numbers too large for a long
    // come back from strtol as its limit and fall outside the range. The limits passed in have to
    // fit an int for the cast at the end.
    int Number(const std::string& value, long low, long high) {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < low || n > high)
            Fail("'" + value + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return static_cast<int>(n);
    }

    // An empty value means auto here, whereas CompressionOf refuses an empty value.
    MemberMethod Method(const std::string& value) {
        std::string v = LowerCaseAscii(value);
        if (v == "auto" || v.empty()) return MemberMethod::Auto;
        if (v == "stored" || v == "none") return MemberMethod::Stored;
        if (v == "rle") return MemberMethod::Rle;
        if (v == "lzh") return MemberMethod::Lzh;
        if (v == "zstd") return MemberMethod::Zstd;
        if (v == "lzma") return MemberMethod::Lzma;
        Fail("unknown method '" + value + "'; expected stored, rle, lzh, zstd, lzma or auto");
    }

    Compression CompressionOf(const std::string& value) {
        const std::string v = LowerCaseAscii(value);
        if (v == "fast") return Compression::Fast;
        if (v == "normal") return Compression::Normal;
        if (v == "max") return Compression::Max;
        Fail("compression '" + value + "' is not known; write fast, normal (the default) or max");
    }

    // Text lines of the settings file go through the runtime's line reader, which splits a
    // line at CR or LF and ends the file at Ctrl+Z.
    void SingleLine(const std::string& key, const std::string& value) {
        // The text was already cut at '\n', and Trim took a '\r' only from the ends, so what can
        // still be caught here is a CR or a Ctrl+Z inside the value.
        if (!ReadsBackAsLine(value)) Fail("'" + key + "' must be one line without a Ctrl+Z (0x1A) byte");
    }

    Encryption EncryptionOf(const std::string& value) {
        const std::string v = LowerCaseAscii(value);
        if (v == "aes-256-gcm") return Encryption::Aes;
        if (v == "none") return Encryption::None;
        Fail("encryption '" + value + "' is not known; write aes-256-gcm (the default when a password is set: "
             "the files are encrypted) or none (the passwords only gate the dialogs)");
    }

    // A password, and where it was given: a package without encryption stores it, scrambled,
    // on a line of its own (checked once the whole description is read).
    const std::string& Password(const std::string& value, int& line) {
        // The line goes out through the parameter because the settings, the files and the folders
        // each keep it in a place of their own. The result refers to the caller's value, so it has
        // to be copied while that value still exists.
        line = line_;
        return value;
    }

    // Stores one [package] value. The chain relies on CheckValue having run: "privileges", for
    // instance, is true for admin and false for anything else, which is right only because other
    // words were refused before. An unknown key falls through to the last branch and ends the
    // parse.
    void PackageKey(const std::string& key, const std::string& value) {
        PackageSettings& s = description_.settings;
        SingleLine(key, value);
        if (key == "title") s.title = value;
        else if (key == "open-after") s.openAfter = value;
        else if (key == "site-text") s.siteText = value;
        else if (key == "site-url") s.siteUrl = value;
        else if (key == "affiliate-id") s.affiliateId = value;
        else if (key == "display-mode") s.displayMode = Number(value, 0, 3);
        else if (key == "document") s.documentSource = value;
        else if (key == "start-url") s.startUrl = value;
        else if (key == "extract-to-temp") s.extractToTemp = Flag(value);
        else if (key == "run-after") s.runAfter = Flag(value);
        else if (key == "run-after-command") s.runAfterCommand = value;
        else if (key == "banner") s.hideBanner = !Flag(value);
        else if (key == "width") s.width = Number(value, kMinimumWidth, kMaximumSide);
        else if (key == "height") s.height = Number(value, kMinimumHeight, kMaximumSide);
        else if (key == "maximized") s.maximized = Flag(value);
        else if (key == "brand-label") s.brandLabel = Flag(value);
        else if (key == "extract-caption") s.extractCaption = value;
        else if (key == "icon") s.iconSource = value;
        else if (key == "use-icon") s.useIcon = Flag(value), s.useIconSet = true;
        else if (key == "password") s.password = Password(value, packagePasswordLine_);
        else if (key == "encryption") s.encryption = EncryptionOf(value);
        else if (key == "key-iterations") s.keyIterations = static_cast<uint32_t>(Number(value, kLeastIterations, kMostIterations));
        else if (key == "product-name") s.productName = value;
        else if (key == "product-version") s.productVersion = value;
        else if (key == "company") s.company = value;
        else if (key == "description") s.description = value;
        else if (key == "copyright") s.copyright = value;
        else if (key == "privileges") s.administrator = LowerCaseAscii(value) == "admin";
        else if (key == "destination") s.destination = Destination(value);
        else if (key == "on-clash") s.onClash = ClashWord(value);
        else if (key == "run-after-wait") s.runAfterWait = Flag(value);
        else if (key == "cleanup") s.cleanup = Flag(value);
        else if (key == "licence") s.licenceSource = value;
        else if (key == "finish-message") s.finishMessage = value;
        else if (key == "compression") s.compression = CompressionOf(value);
        else if (key == "solid") s.solid = Flag(value);
        else Fail("unknown key '" + key + "' in [package]" + Suggestion(key, kPackageKeys));
    }

    // A folder for the files, from a known folder of the user's system or a full path; the
    // runtime offers it in the destination dialog and takes it in a silent run.
    std::string Destination(const std::string& value) {
        // token is used below as the length of the known folder's name at the start of the value:
        // 14 for "<ProgramFiles>\App", which leaves "\App" as the rest.
        size_t token = 0;
        const bool known = KnownFolderAt(value, token) != TKnownFolder::None;
        const bool full = (value.size() > 2 && value[1] == ':' && value[2] == '\\') || value.rfind("\\\\", 0) == 0;
        if (!known && !full)
            Fail("destination '" + value + "' begins with neither a known folder nor a drive; write one of " +
                 KnownFolderTokens() + " and a folder of the product's own, like <ProgramFiles>\\App, or a full "
                 "path like C:\\App");
        if (value.find('/') != std::string::npos)
            Fail("destination '" + value + "' holds a '/'; folders are separated by backslashes");
        // What follows the start decides whether the product has a folder of its own. "C:\App"
        // leaves "App", while "C:\" leaves nothing and brings the warning, as does a known folder
        // followed only by backslashes.
        const std::string rest = value.substr(known ? token : 3);
        if (rest.find_first_not_of('\\') == std::string::npos)
            Warn("destination '" + value + "' puts the files loose into that folder, among everything else there; "
                 "add a folder of the product's own, like " + value.substr(0, known ? token : 2) + "\\App",
                 line_);
        // Only the rest is searched, so the angle brackets of a known folder at the start do not
        // count as forbidden characters.
        if (rest.find('<') != std::string::npos || rest.find('>') != std::string::npos ||
            rest.find_first_of("*?\"|") != std::string::npos)
            Fail("destination '" + value + "' holds one of * ? \" | < > after its start, which no folder name holds");
        return value;
    }

    std::string ClashWord(const std::string& value) {
        if (ClashRuleOf(value) == TClashRule::None)
            Fail("on-clash '" + value + "' is not a way to settle a clash; write ask (the dialog asks), rename (the "
                 "old file is kept as old<name>), overwrite or skip");
        // The rule is matched first and stored in lower case, so "Rename" and "rename" give the
        // same setting.
        return LowerCaseAscii(value);
    }

    // [file] and [folder] entries have these fields in common, hence the template. It returns
    // false for a key it does not know instead of failing, so that each caller can name its own
    // section and search its own list for a suggestion.
    template <typename Entry>
    bool CommonFileKey(Entry& e, const std::string& key, const std::string& value) {
        if (key == "path") e.packagePath = value, e.pathLine = line_;
        else if (key == "source") e.source = value, e.sourceLine = line_;
        else if (key == "password") e.password = Password(value, e.passwordLine);
        else if (key == "method") e.method = Method(value);
        else if (key == "solid") e.solid = Flag(value);
        else return false;
        return true;
    }

    void FileKey(PackageFileEntry& e, const std::string& key, const std::string& value) {
        if (!CommonFileKey(e, key, value)) Fail("unknown key '" + key + "' in [file]" + Suggestion(key, kFileKeys));
    }
    void FolderKey(PackageFolderEntry& e, const std::string& key, const std::string& value) {
        if (key == "exclude") {
            if (value.empty()) Fail("exclude needs a pattern, like *.bak or Thumbs.db");
            // Patterns are brought to one form, with backslashes between folders and none at
            // either end: "/build/tmp/" becomes "build\tmp". Each keeps the line it was given on.
            std::string pattern = value;
            std::replace(pattern.begin(), pattern.end(), '/', '\\');
            while (!pattern.empty() && pattern.back() == '\\') pattern.pop_back();
            while (!pattern.empty() && pattern.front() == '\\') pattern.erase(pattern.begin());
            e.excludes.push_back({pattern, line_});
            return;
        }
        if (!CommonFileKey(e, key, value)) Fail("unknown key '" + key + "' in [folder]" + Suggestion(key, kFolderKeys));
    }
    void ShortcutKey(ShortcutRecord& r, const std::string& key, const std::string& value) {
        // The entry's line is that of its target, since the later checks against the package's
        // files complain about the target. Finish refuses a shortcut without one, so the line is
        // set by then.
        if (key == "target") r.target = value, r.line = line_;
        else if (key == "location") r.location = value;
        else if (key == "group") r.group = value;
        else if (key == "name") r.name = value;
        else Fail("unknown key '" + key + "' in [shortcut]" + Suggestion(key, kShortcutKeys));
    }

    // Checks of the section just ended.
    // A key given empty is wrong at its own line; one left out, at the last line of its
    // section, where it would go.
    int MissingKeyLine(std::initializer_list<const char*> keys) const {
        // A key in the map was given, so if it is being reported as missing its value was empty,
        // and its own line is the place to correct. Otherwise the section's last line is returned.
        for (const char* key : keys)
            if (auto it = keysInSection_.find(key); it != keysInSection_.end()) return it->second;
        return sectionEnd_;
    }

    // Checks that the open section has what it needs. It is called at each header, before the new
    // section starts, and once after the last line; with no section open none of the branches
    // applies. A [folder] may leave out its path, but a [file] needs both path and source.
    void Finish() {
        const std::string from = " (the section from line " + std::to_string(sectionLine_) + ")";
        if (section_ == "file") {
            const PackageFileEntry& e = description_.files.back();
            if (e.packagePath.empty()) Fail("[file] needs a path" + from, MissingKeyLine({"path"}));
            if (e.source.empty()) Fail("[file] needs a source" + from, MissingKeyLine({"source"}));
        } else if (section_ == "folder") {
            if (description_.folders.back().source.empty()) Fail("[folder] needs a source" + from, MissingKeyLine({"source"}));
        } else if (section_ == "shortcut") {
            const ShortcutRecord& r = description_.shortcuts.back();
            if (r.target.empty() || r.name.empty())
                Fail("[shortcut] needs a target and a name" + from,
                     r.target.empty() ? MissingKeyLine({"target"}) : MissingKeyLine({"name"}));
            if (r.location.empty())
                Fail("[shortcut] needs a location: Desktop, Start Menu Programs, or both" + from,
                     MissingKeyLine({"location"}));
            // The runtime makes no link of such a group or name: say so now, not at the user's.
            if (const std::string problem = ShortcutPlaceProblem(r.group, r.name); !problem.empty())
                Fail("[shortcut] '" + r.name + "' makes no link: " + problem, sectionLine_);
        }
        // Leaves no section open, so that another call would not check the same entry again.
        section_.clear();
    }

    // An unencrypted package stores its passwords, each on a line of its own; an encrypted one
    // stores none, and needs one to encrypt with.
    void CheckPasswords() const {
        // Runs on the finished description, since whether the package encrypts depends on all
        // passwords together. When it does encrypt, nothing here applies and password texts are
        // not tested for being storable.
        const PackageDescription& d = description_;
        const PackageSettings& s = d.settings;
        auto storable = [&](const std::string& password, int line) {
            const std::string problem = PasswordProblem(password);
            if (!problem.empty()) Fail("this password cannot be stored: " + problem, line);
        };
        // at() throws when the key was not given, so this may be used only for settings that can
        // have got their value from a line of the description.
        const auto lineOf = [&](const char* key) { return d.packageKeyLines.at(key); };
        if (!EncryptsFiles(d)) {
            storable(s.password, packagePasswordLine_);
            for (const PackageFileEntry& f : d.files) storable(f.password, f.passwordLine);
            for (const PackageFolderEntry& f : d.folders) storable(f.password, f.passwordLine);
            if (s.encryption == Encryption::Aes)
                Fail("encryption = aes-256-gcm encrypts the files that have a password, and no password is set; "
                     "set password (of the package, or of a [file] or [folder]) or remove encryption",
                     lineOf("encryption"));
            // The value 0 is read as "not given", so a cost set without any encryption is reported
            // rather than silently ignored.
            if (s.keyIterations != 0)
                Fail("key-iterations sets the cost of deriving keys from passwords, and this package encrypts "
                     "nothing; remove it", lineOf("key-iterations"));
        }
    }

    // A text of comments and blank lines alone also ends up here, as it opens no section. A lone
    // [package] header is enough to pass.
    void RefuseEmpty() const {
        const PackageDescription& d = description_;
        if (!seenPackage_ && d.files.empty() && d.folders.empty() && d.shortcuts.empty())
            Fail("the description is empty; start with [package] and its settings, then a [file] or [folder] "
                 "section for each file (trovesmith build --help lists the keys)", 1);
    }

    // A key given twice in one section: the reader would silently keep the last.
    void RefuseRepeatedKey(const std::string& key) {
        if (section_ == "folder" && key == "exclude") return;  // one pattern a line
        // emplace leaves an existing entry as it is, so on a repeat the iterator still holds the
        // first line, which the message names. The map is emptied at each header, so the same key
        // may appear in every [file].
        auto [it, fresh] = keysInSection_.emplace(key, line_);
        if (!fresh)
            Fail("'" + key + "' is given twice in this [" + section_ + "] section (also at line " +
                 std::to_string(it->second) + "); keep one of them");
        // The package's lines are copied out because keysInSection_ loses them at the next header,
        // and the later checks run without the Parser.
        if (section_ == "package") description_.packageKeyLines[key] = line_;  // for checks made at build time
    }

    // Values the runtime would take but not as meant (a blank window, no shortcut, a size
    // it raises to its minimum), refused here with the accepted values.
    void CheckValue(const std::string& key, const std::string& value) {
        // Fills n and says whether the value was a number at all, so it must stand before the
        // comparisons with n in each condition. "width = 400" is caught here as outside 500 to
        // 16384, while "width = wide" passes on to Number, which refuses it.
        auto number = [&](long& n) {
            char* end = nullptr;
            n = std::strtol(value.c_str(), &end, 10);
            return !value.empty() && *end == '\0';  // not a number: the reader's own message follows
        };
        long n = 0;
        if (section_ == "package") {
            if (key == "display-mode" && number(n) && (n < 0 || n > 3))
                Fail("display-mode " + value + " is not a display mode; use 0 (HTML document), 1 (plain text), "
                     "2 (start page from start-url) or 3 (rich text)");
            if ((key == "width" || key == "height") && number(n)) {
                const long low = key == "width" ? kMinimumWidth : kMinimumHeight;
                if (n < low || n > kMaximumSide)
                    Fail(key + " " + value + " is outside " + std::to_string(low) + " to " + std::to_string(kMaximumSide) +
                         " pixels; the window is never smaller than " + std::to_string(kMinimumWidth) + " by " +
                         std::to_string(kMinimumHeight));
            }
            // An empty icon is let through and counts as no icon; the ending is compared in any
            // letter case, so "APP.ICO" is accepted.
            if (key == "icon" && !value.empty() && !EndsWithIgnoringCase(value, ".ico"))
                Fail("icon '" + value + "' is not an .ico file; save the picture as a Windows icon (.ico)");
            if (key == "product-version" && !ParseVersionNumber(value))
                Fail("product-version '" + value + "' is not a version number; write one to four numbers from 0 "
                     "to 65535 joined by dots, like 1.2.0");
            // The length is measured on the UTF-16 form and not on the UTF-8 bytes: an "é" takes
            // two bytes in the description but counts as one.
            if ((key == "product-name" || key == "company" || key == "description" || key == "copyright") &&
                Utf16(value).size() > kLongestVersionText)
                Fail(key + " is " + std::to_string(Utf16(value).size()) + " characters long; the version information "
                     "holds at most " + std::to_string(kLongestVersionText) + " a text: shorten it");
            if (key == "privileges" && LowerCaseAscii(value) != "user" && LowerCaseAscii(value) != "admin")
                Fail("privileges '" + value + "' is neither user nor admin; write user (the default, runs as the "
                     "person who starts it) or admin (asks for administrator rights)");
        }
        if (section_ == "shortcut" && key == "location") CheckLocation(value);
    }

    // The runtime looks for either phrase anywhere in the value; anything else there is a
    // mistake that would quietly make no shortcut.
    void CheckLocation(const std::string& value) {
        // Goes through the parts between commas. Empty parts are skipped, so "Desktop," is
        // accepted, but at least one part must name a place: "" and "," both reach the last Fail.
        // The loop only checks; the value is stored as it was written.
        bool any = false;
        size_t start = 0;
        while (start <= value.size()) {
            size_t end = value.find(',', start);
            if (end == std::string::npos) end = value.size();
            const std::string part = Trim(value.substr(start, end - start));
            if (LowerCaseAscii(part) == "desktop" || LowerCaseAscii(part) == "start menu programs") any = true;
            else if (!part.empty())
                Fail("location '" + part + "' is not a place for a shortcut; write Desktop, Start Menu Programs, "
                     "or both joined by a comma");
            start = end + 1;
        }
        if (!any) Fail("an empty location makes no shortcut; write Desktop, Start Menu Programs, or both");
    }

    PackageDescription description_;
    // The keys met so far in the open section, each with its line. It serves to find repeats and
    // to place messages about empty values.
    std::map<std::string, int> keysInSection_;
    // The open section's name in lower case, or empty while none is open, which is how a key
    // before the first header is noticed.
    std::string section_;
    // Counts from 1 once reading has begun; at 0 no line has been read, so a failure that early
    // has to give its own line.
    int line_ = 0;
    int sectionLine_ = 0;
    int sectionEnd_ = 0;   // the section's last line with a key
    int packageLine_ = 0;  // of [package]
    // Stays 0 when the package has no password; Fail would take that 0 as the current line.
    int packagePasswordLine_ = 0;
    bool seenPackage_ = false;
};

}  // namespace

PackageDescription ParseDescription(const std::string& text, const std::string& fileName) {
    PackageDescription d = Parser(fileName).Run(text);
    // An icon given without "use-icon" turns its use on, and none given turns it off. An explicit
    // "use-icon" wins either way. This waits for the end of the parse because the two keys may
    // come in either order.
    if (!d.settings.useIconSet) d.settings.useIcon = !d.settings.iconSource.empty();
    return d;
}

// An explicit "encryption = none" decides the matter even when passwords are set. Otherwise one
// password is enough, whether it belongs to the package, a file or a folder.
bool EncryptsFiles(const PackageDescription& d) {
    if (d.settings.encryption == Encryption::None) return false;
    bool passwords = !d.settings.password.empty();
    for (const PackageFileEntry& f : d.files) passwords = passwords || !f.password.empty();
    for (const PackageFolderEntry& f : d.folders) passwords = passwords || !f.password.empty();
    return passwords;
}

// Four lines for each shortcut, in a fixed order: target, location, group, name. An empty group
// still writes its empty line, since without it every following line would move up and be taken
// for another field.
std::string ShortcutText(const std::vector<ShortcutRecord>& shortcuts) {
    std::string text;
    for (const ShortcutRecord& r : shortcuts) text += r.target + "\r\n" + r.location + "\r\n" + r.group + "\r\n" + r.name + "\r\n";
    return text;
}

namespace {

// Changes only a to z, so the bytes of other UTF-8 characters stay as they are and the length
// stays the same. Letters outside ASCII are therefore compared exactly, and a position found in
// the result also holds for the original text.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// "<root>\a\b.txt" names a file of the package, "<root>" or "<root>\a" a folder holding some.
bool ProvidedByPackage(const std::string& target, const std::vector<std::string>& packagePaths) {
    // Needs a target that starts with "<root>", whose six characters are cut off here; callers
    // test that with StartsWithRoot first.
    std::string path = UpperAscii(target.substr(6));
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    // Bare "<root>" names the folder of the package itself, so it passes without a look at the
    // file list.
    if (path.empty()) return true;
    for (const std::string& file : packagePaths) {
        // The backslash added to the path makes the prefix end at a folder boundary: "<root>\doc"
        // matches "doc\a.txt" but not "docs\a.txt". The package's own paths are compared as they
        // come, so they must use backslashes.
        const std::string upper = UpperAscii(file);
        if (upper == path || upper.rfind(path + "\\", 0) == 0) return true;
    }
    return false;
}

bool StartsWithRoot(const std::string& text) { return UpperAscii(text.substr(0, 6)) == "<ROOT>"; }

// Accepts a drive with a slash of either kind, a network path, and text that begins with '%',
// where an environment variable may supply the start. It looks only at the form, not at whether
// the path exists.
bool IsFullPath(const std::string& text) {
    return (text.size() > 2 && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) || text.rfind("\\\\", 0) == 0 ||
           text.rfind("%", 0) == 0;
}

bool IsPackageFile(const std::string& path, const std::vector<std::string>& packagePaths) {
    // Slashes are evened out on the wanted side only, so the package's paths have to come with
    // backslashes here as well.
    std::string wanted = UpperAscii(path);
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    for (const std::string& file : packagePaths)
        if (UpperAscii(file) == wanted) return true;
    return false;
}

// The program of a run-after-command that begins with <root>: its package path (without
// "<root>\\") and where its parameters begin. Quoted ("<root>\\My Setup.exe" /q) it ends at
// its closing quote; otherwise it is the longest run of words that names a file of the package.
std::optional<std::pair<std::string, size_t>> RootProgram(const std::string& command,
                                                          const std::vector<std::string>& packagePaths) {
    // In the quoted form the path starts at 8, after the quote, "<root>" and the backslash. For
    // "<root>\My Setup.exe" /q the closing quote is at 20, so the result is "My Setup.exe" and 21.
    // The path is not looked up here, so the caller has to do that.
    if (command.size() > 8 && command[0] == '"' && StartsWithRoot(command.substr(1)) && command[7] == '\\') {
        const size_t close = command.find('"', 1);
        if (close == std::string::npos) return std::nullopt;
        return std::make_pair(command.substr(8, close - 8), close + 1);
    }
    std::optional<std::pair<std::string, size_t>> found;
    if (command.size() < 8 || command[6] != '\\') return found;
    // Tries every end at a blank and at the end of the text, and keeps the last that is a package
    // file. For <root>\My Setup.exe /q the ends are 9, 19 and 22: "My" is no file, "My Setup.exe"
    // is, and with " /q" added it is none again, so 19 stays.
    for (size_t end = 7; end <= command.size(); ++end) {
        if (end < command.size() && command[end] != ' ') continue;
        const std::string path = command.substr(7, end - 7);
        if (IsPackageFile(path, packagePaths)) found = std::make_pair(path, end);
    }
    return found;
}

}  // namespace

// Needs the complete list of package paths, including those that came from folders, or targets
// that do exist would be refused. It stops at the first problem, so the order of the checks
// decides which one is reported.
void CheckDescriptionAgainstFiles(const PackageDescription& d, const std::vector<std::string>& packagePaths) {
    auto fail = [&](int line, const std::string& what) {
        throw EDescriptionError(d.fileName + ":" + std::to_string(line) + ": " + what);
    };
    auto lineOf = [&](const char* key) {
        auto it = d.packageKeyLines.find(key);
        return it == d.packageKeyLines.end() ? 1 : it->second;
    };
    const PackageSettings& s = d.settings;
    // Only a value that begins with "<root>" can be compared with the file list; any other is
    // passed over here.
    if (StartsWithRoot(s.openAfter) && !ProvidedByPackage(s.openAfter, packagePaths))
        fail(lineOf("open-after"), "open-after '" + s.openAfter + "' is not a file of the package; add it with "
                                   "[file] or [folder], or correct the path");
    if (s.displayMode == 2 && s.startUrl.empty())
        fail(lineOf("display-mode"), "display-mode 2 shows the page at start-url, which is not given; add start-url");
    if (s.runAfter && s.runAfterCommand.empty())
        fail(lineOf("run-after"), "run-after = yes needs run-after-command; add it or remove run-after");
    const std::string& command = s.runAfterCommand;
    const bool rootCommand = StartsWithRoot(command) || (command.size() > 1 && command[0] == '"' && StartsWithRoot(command.substr(1)));
    if (rootCommand) {
        const auto program = RootProgram(command, packagePaths);
        // The second test is for the quoted form, whose path RootProgram returns without looking
        // it up. With no program at all the first test ends the condition before program is read.
        if (!program || !IsPackageFile(program->first, packagePaths))
            fail(lineOf("run-after-command"), "run-after-command '" + command + "' does not begin with a file of the "
                 "package; add the program with [file] or [folder], or correct the path (quote it when it holds a "
                 "blank: \"<root>\\My Setup.exe\" /q)");
        // The search starts where the program ends, so the "<root>" at the start is not found
        // again. The position fits the upper-case copy because UpperAscii keeps the length.
        if (UpperAscii(command).find("<ROOT>", program->second) != std::string::npos)
            fail(lineOf("run-after-command"), "run-after-command holds '<root>' after its program, where it is passed "
                 "on unchanged; only the program at its start is a file of the package");
    } else if (UpperAscii(command).find("<ROOT>") != std::string::npos) {
        fail(lineOf("run-after-command"), "run-after-command is passed to the shell unchanged, so '<root>' would stay "
                                          "in it; begin it with <root>\\ and a file of the package to run that file, or "
                                          "name a file of the package with open-after");
    }
    if (s.runAfterWait && !s.runAfter)
        fail(lineOf("run-after-wait"), "run-after-wait = yes waits for run-after-command, which runs only with "
                                       "run-after = yes; add it and run-after-command");
    // The command itself needs no test here: run-after without a command has already been refused
    // above.
    if (s.cleanup && (!s.extractToTemp || !s.runAfter))
        fail(lineOf("cleanup"), "cleanup = yes removes the files once run-after-command has ended; it needs "
                                "extract-to-temp = yes, run-after = yes and run-after-command");
    if (!s.destination.empty() && s.extractToTemp)
        fail(lineOf("destination"), "destination names a folder, but extract-to-temp = yes puts the files in the "
                                    "temporary folder without asking; keep one of them");
    if (s.cleanup)
        for (const ShortcutRecord& r : d.shortcuts)
            if (StartsWithRoot(r.target))
                fail(r.line, "shortcut target '" + r.target + "' is removed again by cleanup = yes, and the shortcut "
                             "would point at nothing; remove the shortcut or cleanup");
    for (const ShortcutRecord& r : d.shortcuts) {
        // A target inside the package must match a file or a folder that holds one. A full path
        // outside it is accepted by its form alone, since it is a place on the user's machine.
        if (StartsWithRoot(r.target)) {
            if (!ProvidedByPackage(r.target, packagePaths))
                fail(r.line, "shortcut target '" + r.target + "' is not a file of the package; add it with [file] "
                             "or [folder], or correct the path");
        } else if (!IsFullPath(r.target)) {
            fail(r.line, "shortcut target '" + r.target + "' is neither in the package nor a full path; write "
                         "<root>\\" + r.target + " for a file of the package");
        }
    }
}

// Gives the command in the form to be stored: <root>\My Setup.exe /q becomes "<root>\My Setup.exe"
// /q. Commands that are already quoted, name no package file or have a program without blanks come
// back unchanged.
std::string RunAfterCommandOf(const PackageSettings& s, const std::vector<std::string>& packagePaths) {
    const std::string& command = s.runAfterCommand;
    if (!StartsWithRoot(command) || command[0] == '"') return command;
    const auto program = RootProgram(command, packagePaths);
    if (!program) return command;
    // The runtime takes an unquoted program up to its first blank.
    if (program->first.find(' ') == std::string::npos) return command;
    // program->second is the position of the blank after the program, so the parameters keep their
    // separating blank. With no parameters it equals the length, and substr then yields an empty
    // string.
    return "\"<root>\\" + program->first + "\"" + command.substr(program->second);
}

// True when the command begins with "<root>" in any letter case, with or without a quote before
// it. A "<root>" further on does not count. It is the same test that CheckDescriptionAgainstFiles
// makes, so the two have to change together.
bool RunAfterCommandNamesRoot(const std::string& command) {
    return StartsWithRoot(command) || (command.size() > 1 && command[0] == '"' && StartsWithRoot(command.substr(1)));
}
