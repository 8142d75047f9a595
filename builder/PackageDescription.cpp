#include "builder/PackageDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "builder/PrintableText.h"
#include "builder/VersionResource.h"
#include "package/CipherSection.h"
#include "package/PasswordFile.h"
#include "package/TextReader.h"
#include "paths/Utf8.h"
#include "platform/StringList.h"

using package::kLeastIterations;
using package::kMostIterations;

namespace {

const std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The window's size limits: the runtime raises anything smaller to its minimum.
constexpr long kMinimumWidth = 500, kMinimumHeight = 300, kMaximumSide = 16384;

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<long>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}


class Parser {
public:
    Parser(const std::string& fileName) { description_.fileName = fileName; }

    PackageDescription Run(const std::string& text) {
        // A byte-order mark is how some editors say UTF-8; it is no part of the first line.
        size_t pos = text.rfind(kByteOrderMark, 0) == 0 ? kByteOrderMark.size() : 0;
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            ++line_;
            RefuseOtherEncodings(std::string_view(text).substr(pos, end - pos));
            Line(Trim(text.substr(pos, end - pos)));
            pos = end + 1;
        }
        Finish();
        RefuseEmpty();
        CheckPasswords();
        return std::move(description_);
    }

private:
    [[noreturn]] void Fail(const std::string& what, int line = 0) const {
        throw EDescriptionError(PrintableText(description_.fileName + ":" + std::to_string(line ? line : line_) + ": " + what));
    }

    // Names and texts go into the package unchanged, and the package says they are UTF-8.
    void RefuseOtherEncodings(std::string_view line) const {
        if (const std::optional<TUtf8Fault> fault = FindUtf8Fault(line))
            Fail("not UTF-8 text: " + DescribeUtf8Fault(line, *fault) + "; save the description as UTF-8");
    }

    void Line(const std::string& line) {
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            if (line.back() != ']') Fail("a section header must end with ']'");
            Finish();
            section_ = LowerCaseAscii(Trim(line.substr(1, line.size() - 2)));
            sectionLine_ = line_;
            keysInSection_.clear();
            if (section_ == "file") description_.files.push_back({}), description_.files.back().line = line_;
            else if (section_ == "folder") description_.folders.push_back({}), description_.folders.back().line = line_;
            else if (section_ == "shortcut") description_.shortcuts.push_back({});
            else if (section_ == "package") {
                if (seenPackage_) Fail("[package] given twice");
                seenPackage_ = true;
            } else {
                Fail("unknown section [" + section_ + "]; expected [package], [file], [folder] or [shortcut]");
            }
            return;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) Fail("expected 'key = value'");
        std::string key = LowerCaseAscii(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (section_.empty()) Fail("'" + key + "' before any section; start with [package]");
        RefuseRepeatedKey(key);
        CheckValue(key, value);
        if (section_ == "package") PackageKey(key, value);
        else if (section_ == "file") FileKey(description_.files.back(), key, value);
        else if (section_ == "folder") FolderKey(description_.folders.back(), key, value);
        else ShortcutKey(description_.shortcuts.back(), key, value);
    }

    bool Flag(const std::string& value) {
        std::string v = LowerCaseAscii(value);
        if (v == "yes" || v == "true" || v == "1" || v == "on") return true;
        if (v == "no" || v == "false" || v == "0" || v == "off" || v.empty()) return false;
        Fail("'" + value + "' is not yes or no");
    }

    int Number(const std::string& value, long low, long high) {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < low || n > high)
            Fail("'" + value + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return static_cast<int>(n);
    }

    MemberMethod Method(const std::string& value) {
        std::string v = LowerCaseAscii(value);
        if (v == "auto" || v.empty()) return MemberMethod::Auto;
        if (v == "stored" || v == "none") return MemberMethod::Stored;
        if (v == "rle") return MemberMethod::Rle;
        if (v == "lzh") return MemberMethod::Lzh;
        Fail("unknown method '" + value + "'; expected stored, rle, lzh or auto");
    }

    // Text lines of the settings file go through the runtime's line reader, which splits a
    // line at CR or LF and ends the file at Ctrl+Z.
    void SingleLine(const std::string& key, const std::string& value) {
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
        line = line_;
        return value;
    }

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
        else Fail("unknown key '" + key + "' in [package]");
    }

    template <typename Entry>
    bool CommonFileKey(Entry& e, const std::string& key, const std::string& value) {
        if (key == "path") e.packagePath = value;
        else if (key == "source") e.source = value;
        else if (key == "password") e.password = Password(value, e.passwordLine);
        else if (key == "method") e.method = Method(value);
        else return false;
        return true;
    }

    void FileKey(PackageFileEntry& e, const std::string& key, const std::string& value) {
        if (!CommonFileKey(e, key, value)) Fail("unknown key '" + key + "' in [file]");
    }
    void FolderKey(PackageFolderEntry& e, const std::string& key, const std::string& value) {
        if (!CommonFileKey(e, key, value)) Fail("unknown key '" + key + "' in [folder]");
    }
    void ShortcutKey(ShortcutRecord& r, const std::string& key, const std::string& value) {
        if (key == "target") r.target = value, r.line = line_;
        else if (key == "location") r.location = value;
        else if (key == "group") r.group = value;
        else if (key == "name") r.name = value;
        else Fail("unknown key '" + key + "' in [shortcut]");
    }

    // Checks of the section just ended.
    void Finish() {
        if (section_ == "file") {
            const PackageFileEntry& e = description_.files.back();
            if (e.packagePath.empty()) Fail("[file] needs a path", sectionLine_);
            if (e.source.empty()) Fail("[file] needs a source", sectionLine_);
        } else if (section_ == "folder") {
            if (description_.folders.back().source.empty()) Fail("[folder] needs a source", sectionLine_);
        } else if (section_ == "shortcut") {
            const ShortcutRecord& r = description_.shortcuts.back();
            if (r.target.empty() || r.name.empty()) Fail("[shortcut] needs a target and a name", sectionLine_);
            if (r.location.empty()) Fail("[shortcut] needs a location: Desktop, Start Menu Programs, or both", sectionLine_);
        }
        section_.clear();
    }

    // An unencrypted package stores its passwords, each on a line of its own; an encrypted one
    // stores none, and needs one to encrypt with.
    void CheckPasswords() const {
        const PackageDescription& d = description_;
        const PackageSettings& s = d.settings;
        auto storable = [&](const std::string& password, int line) {
            const std::string problem = PasswordProblem(password);
            if (!problem.empty()) Fail("this password cannot be stored: " + problem, line);
        };
        const auto lineOf = [&](const char* key) { return d.packageKeyLines.at(key); };
        if (!EncryptsFiles(d)) {
            storable(s.password, packagePasswordLine_);
            for (const PackageFileEntry& f : d.files) storable(f.password, f.passwordLine);
            for (const PackageFolderEntry& f : d.folders) storable(f.password, f.passwordLine);
            if (s.encryption == Encryption::Aes)
                Fail("encryption = aes-256-gcm encrypts the files that have a password, and no password is set; "
                     "set password (of the package, or of a [file] or [folder]) or remove encryption",
                     lineOf("encryption"));
            if (s.keyIterations != 0)
                Fail("key-iterations sets the cost of deriving keys from passwords, and this package encrypts "
                     "nothing; remove it", lineOf("key-iterations"));
        }
    }

    void RefuseEmpty() const {
        const PackageDescription& d = description_;
        if (!seenPackage_ && d.files.empty() && d.folders.empty() && d.shortcuts.empty())
            Fail("the description is empty; start with [package] and its settings, then a [file] or [folder] "
                 "section for each file (trovesmith build --help lists the keys)", 1);
    }

    // A key given twice in one section: the reader would silently keep the last.
    void RefuseRepeatedKey(const std::string& key) {
        auto [it, fresh] = keysInSection_.emplace(key, line_);
        if (!fresh)
            Fail("'" + key + "' is given twice in this [" + section_ + "] section (also at line " +
                 std::to_string(it->second) + "); keep one of them");
        if (section_ == "package") description_.packageKeyLines[key] = line_;  // for checks made at build time
    }

    // Values the runtime would take but not as meant (a blank window, no shortcut, a size
    // it raises to its minimum), refused here with the accepted values.
    void CheckValue(const std::string& key, const std::string& value) {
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
            if (key == "icon" && !value.empty() && !EndsWithIgnoringCase(value, ".ico"))
                Fail("icon '" + value + "' is not an .ico file; save the picture as a Windows icon (.ico)");
            if (key == "product-version" && !ParseVersionNumber(value))
                Fail("product-version '" + value + "' is not a version number; write one to four numbers from 0 "
                     "to 65535 joined by dots, like 1.2.0");
            if (key == "privileges" && LowerCaseAscii(value) != "user" && LowerCaseAscii(value) != "admin")
                Fail("privileges '" + value + "' is neither user nor admin; write user (the default, runs as the "
                     "person who starts it) or admin (asks for administrator rights)");
        }
        if (section_ == "shortcut" && key == "location") CheckLocation(value);
    }

    // The runtime looks for either phrase anywhere in the value; anything else there is a
    // mistake that would quietly make no shortcut.
    void CheckLocation(const std::string& value) {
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
    std::map<std::string, int> keysInSection_;
    std::string section_;
    int line_ = 0;
    int sectionLine_ = 0;
    int packagePasswordLine_ = 0;
    bool seenPackage_ = false;
};

}  // namespace

PackageDescription ParseDescription(const std::string& text, const std::string& fileName) {
    PackageDescription d = Parser(fileName).Run(text);
    if (!d.settings.useIconSet) d.settings.useIcon = !d.settings.iconSource.empty();
    return d;
}

bool EncryptsFiles(const PackageDescription& d) {
    if (d.settings.encryption == Encryption::None) return false;
    bool passwords = !d.settings.password.empty();
    for (const PackageFileEntry& f : d.files) passwords = passwords || !f.password.empty();
    for (const PackageFolderEntry& f : d.folders) passwords = passwords || !f.password.empty();
    return passwords;
}

std::string ShortcutText(const std::vector<ShortcutRecord>& shortcuts) {
    std::string text;
    for (const ShortcutRecord& r : shortcuts) text += r.target + "\r\n" + r.location + "\r\n" + r.group + "\r\n" + r.name + "\r\n";
    return text;
}

namespace {

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// "<root>\a\b.txt" names a file of the package, "<root>" or "<root>\a" a folder holding some.
bool ProvidedByPackage(const std::string& target, const std::vector<std::string>& packagePaths) {
    std::string path = UpperAscii(target.substr(6));
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) return true;
    for (const std::string& file : packagePaths) {
        const std::string upper = UpperAscii(file);
        if (upper == path || upper.rfind(path + "\\", 0) == 0) return true;
    }
    return false;
}

bool StartsWithRoot(const std::string& text) { return UpperAscii(text.substr(0, 6)) == "<ROOT>"; }

bool IsFullPath(const std::string& text) {
    return (text.size() > 2 && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) || text.rfind("\\\\", 0) == 0 ||
           text.rfind("%", 0) == 0;
}

}  // namespace

void CheckDescriptionAgainstFiles(const PackageDescription& d, const std::vector<std::string>& packagePaths) {
    auto fail = [&](int line, const std::string& what) {
        throw EDescriptionError(d.fileName + ":" + std::to_string(line) + ": " + what);
    };
    auto lineOf = [&](const char* key) {
        auto it = d.packageKeyLines.find(key);
        return it == d.packageKeyLines.end() ? 1 : it->second;
    };
    const PackageSettings& s = d.settings;
    if (StartsWithRoot(s.openAfter) && !ProvidedByPackage(s.openAfter, packagePaths))
        fail(lineOf("open-after"), "open-after '" + s.openAfter + "' is not a file of the package; add it with "
                                   "[file] or [folder], or correct the path");
    if (s.displayMode == 2 && s.startUrl.empty())
        fail(lineOf("display-mode"), "display-mode 2 shows the page at start-url, which is not given; add start-url");
    if (s.runAfter && s.runAfterCommand.empty())
        fail(lineOf("run-after"), "run-after = yes needs run-after-command; add it or remove run-after");
    if (s.runAfterCommand.find("<root>") != std::string::npos || StartsWithRoot(s.runAfterCommand))
        fail(lineOf("run-after-command"), "run-after-command is passed to the shell unchanged, so '<root>' would stay "
                                          "in it; name a file of the package with open-after instead");
    for (const ShortcutRecord& r : d.shortcuts) {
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
