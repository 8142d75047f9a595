#include "builder/PackageDescription.h"

#include <cstdlib>

#include "builder/PrintableText.h"
#include "package/PasswordFile.h"
#include "package/TextReader.h"

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

class Parser {
public:
    Parser(const std::string& fileName) { description_.fileName = fileName; }

    PackageDescription Run(const std::string& text) {
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            ++line_;
            Line(Trim(text.substr(pos, end - pos)));
            pos = end + 1;
        }
        Finish();
        return std::move(description_);
    }

private:
    [[noreturn]] void Fail(const std::string& what, int line = 0) const {
        throw EDescriptionError(PrintableText(description_.fileName + ":" + std::to_string(line ? line : line_) + ": " + what));
    }

    void Line(const std::string& line) {
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            if (line.back() != ']') Fail("a section header must end with ']'");
            Finish();
            section_ = Lower(Trim(line.substr(1, line.size() - 2)));
            sectionLine_ = line_;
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
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (section_.empty()) Fail("'" + key + "' before any section; start with [package]");
        if (section_ == "package") PackageKey(key, value);
        else if (section_ == "file") FileKey(description_.files.back(), key, value);
        else if (section_ == "folder") FolderKey(description_.folders.back(), key, value);
        else ShortcutKey(description_.shortcuts.back(), key, value);
    }

    bool Flag(const std::string& value) {
        std::string v = Lower(value);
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
        std::string v = Lower(value);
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

    // Passwords are stored scrambled, each on a line of its own.
    const std::string& StorablePassword(const std::string& value) {
        const std::string problem = PasswordProblem(value);
        if (!problem.empty()) Fail("this password cannot be stored: " + problem);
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
        else if (key == "display-mode") s.displayMode = Number(value, 0, 255);
        else if (key == "document") s.documentSource = value;
        else if (key == "start-url") s.startUrl = value;
        else if (key == "extract-to-temp") s.extractToTemp = Flag(value);
        else if (key == "run-after") s.runAfter = Flag(value);
        else if (key == "run-after-command") s.runAfterCommand = value;
        else if (key == "banner") s.hideBanner = !Flag(value);
        else if (key == "width") s.width = Number(value, 0, 100000);
        else if (key == "height") s.height = Number(value, 0, 100000);
        else if (key == "maximized") s.maximized = Flag(value);
        else if (key == "brand-label") s.brandLabel = Flag(value);
        else if (key == "extract-caption") s.extractCaption = value;
        else if (key == "icon") s.iconSource = value;
        else if (key == "use-icon") s.useIcon = Flag(value), s.useIconSet = true;
        else if (key == "password") s.password = StorablePassword(value);
        else Fail("unknown key '" + key + "' in [package]");
    }

    template <typename Entry>
    bool CommonFileKey(Entry& e, const std::string& key, const std::string& value) {
        if (key == "path") e.packagePath = value;
        else if (key == "source") e.source = value;
        else if (key == "password") e.password = StorablePassword(value);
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
        if (key == "target") r.target = value;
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
        }
        section_.clear();
    }

    PackageDescription description_;
    std::string section_;
    int line_ = 0;
    int sectionLine_ = 0;
    bool seenPackage_ = false;
};

}  // namespace

PackageDescription ParseDescription(const std::string& text, const std::string& fileName) {
    PackageDescription d = Parser(fileName).Run(text);
    if (!d.settings.useIconSet) d.settings.useIcon = !d.settings.iconSource.empty();
    return d;
}

std::string ShortcutText(const std::vector<ShortcutRecord>& shortcuts) {
    std::string text;
    for (const ShortcutRecord& r : shortcuts) text += r.target + "\r\n" + r.location + "\r\n" + r.group + "\r\n" + r.name + "\r\n";
    return text;
}
