// Any bytes read as a settings file, as the installer's settings and as a password list without
// fault; whatever the
// runtime's readers make of them, the builder's writers write so that the readers read it back
// the same; every package path the builder's rule accepts maps inside the destination (and is
// UTF-8 where the package says so); the UTF-8 fault finder agrees with the decoder; and a
// description the reader takes is UTF-8 throughout.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builder/PackageDescription.h"
#include "package/InstallSettings.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "paths/PathAliases.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"

static void Check(bool condition) {
    if (!condition) std::abort();
}

static void Settings(const std::string& input) {
    TTextReader reader(input);
    std::vector<TSettingsRecord> records;
    try {
        records = ReadSettingsRecords(reader);
    } catch (const EInOutError&) {
        return;
    }
    Check(reader.Position() <= reader.Size());
    for (const TSettingsRecord& record : records) {
        TTextReader again(SettingsText(record));  // texts came from lines: the writer takes them
        const std::vector<TSettingsRecord> read = ReadSettingsRecords(again);
        Check(read.size() == 1 && read[0] == record);
    }
}

// The installer's settings read back as written; a destination keeps what follows its token.
static void Install(const std::string& input) {
    const TInstallSettings settings = ReadInstallSettings(input);
    std::string text;
    try {
        text = InstallSettingsText(settings);
    } catch (const EControlTextError&) {
        return;
    }
    Check(ReadInstallSettings(text) == settings);
    size_t length = 0;
    const TKnownFolder folder = KnownFolderAt(input, length);
    Check(length <= input.size() && (folder == TKnownFolder::None) == (length == 0));
    const std::string expanded = ExpandKnownFolder(input, "C:\\Folder");
    const std::string rest = input.substr(length);
    Check(folder == TKnownFolder::None
              ? expanded == input
              : expanded.rfind("C:\\Folder", 0) == 0 && expanded.size() >= rest.size() &&
                    expanded.compare(expanded.size() - rest.size(), rest.size(), rest) == 0);
}

static void Passwords(const std::string& input) {
    TTextReader reader(input);
    std::string package;
    TStringList files, passwords;
    ReadPasswordFile(reader, package, files, passwords);
    std::vector<TFilePassword> pairs;
    for (int i = 0; i < files.Count(); ++i) pairs.push_back({files[i], passwords[i]});
    TTextReader again(PasswordText(package, pairs));
    std::string package2;
    TStringList files2, passwords2;
    ReadPasswordFile(again, package2, files2, passwords2);
    Check(package2 == package && files2.Count() == files.Count());
    for (int i = 0; i < files.Count(); ++i) Check(files2[i] == files[i] && passwords2[i] == passwords[i]);
}

static void Paths(const std::string& input, text::Encoding encoding) {
    TPathAliases aliases(encoding);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string path = input.substr(start, end - start);
        if (PackagePathProblem(path, encoding).empty()) {
            // As the runtime holds it: a plain package's name converted from its code page.
            const std::string held = encoding == text::Encoding::Utf8 ? path : text::Windows1252ToUtf8(path);
            Check(IsSafeRelativePath(held) && MapsInsideDestination("<root>\\" + held));
            Check(encoding == text::Encoding::Ansi || IsUtf8(path));
            aliases.Add(path);
        }
        start = end + 1;
    }
}

// Whatever the bytes, the first fault found is where decoding stops, and there is none exactly
// when every sequence decodes.
static void Utf8(const std::string& input) {
    const std::optional<TUtf8Fault> fault = FindUtf8Fault(input);
    size_t i = 0;
    while (i < input.size() && DecodeUtf8(input, i)) {
    }
    Check(fault ? fault->offset == i && fault->length >= 1 && !DescribeUtf8Fault(input, *fault).empty()
                : i == input.size());
    if (const std::optional<std::string> upper = UpperCaseUtf8(input)) Check(!fault && IsUtf8(*upper));
}

// A description the reader takes is UTF-8 in every name and text it hands on.
static void Description(const std::string& input) {
    PackageDescription d;
    try {
        d = ParseDescription(input, "f.pkg");
    } catch (const EDescriptionError&) {
        return;
    }
    const PackageSettings& s = d.settings;
    for (const std::string* text : {&s.title, &s.openAfter, &s.siteText, &s.siteUrl, &s.affiliateId, &s.runAfterCommand,
                                    &s.startUrl, &s.extractCaption, &s.documentSource, &s.iconSource, &s.password,
                                    &s.productName, &s.company, &s.description, &s.copyright})
        Check(IsUtf8(*text));
    for (const PackageFileEntry& f : d.files) Check(IsUtf8(f.packagePath) && IsUtf8(f.source) && IsUtf8(f.password));
    for (const PackageFolderEntry& f : d.folders) Check(IsUtf8(f.packagePath) && IsUtf8(f.source) && IsUtf8(f.password));
    Check(IsUtf8(ShortcutText(d.shortcuts)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Settings(input);
    Install(input);
    Passwords(input);
    Paths(input, text::Encoding::Ansi);
    Paths(input, text::Encoding::Utf8);
    Utf8(input);
    Description(input);
    return 0;
}
