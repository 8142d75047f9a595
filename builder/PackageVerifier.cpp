#include "builder/PackageVerifier.h"

#include <optional>
#include <set>

#include "archive/ArchiveReader.h"
#include "archive/BlockReader.h"
#include "builder/PrintableText.h"
#include "package/ControlMember.h"
#include "package/ControlSections.h"
#include "package/PackageLoading.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "package/TextEncodingMark.h"
#include "paths/Dirs.h"
#include "paths/PathAliases.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"

namespace {

// Package paths: what the runtime would refuse, or write somewhere else than the name says.

const size_t kRootPrefixLength = std::string(kRootPlaceholder).size() + 1;

void CheckSectionPath(const std::string& name, text::Encoding encoding, const std::string& where,
                      std::vector<std::string>& problems) {
    // The runtime's test on the name as the runtime holds it (a plain package's converted from
    // its code page, taken here as Windows-1252); then the rule's own words where it has them.
    const bool inside = MapsInsideDestination(encoding == text::Encoding::Ansi ? text::Windows1252ToUtf8(name) : name);
    if (!inside) problems.push_back(where + "package path leaves the package root");
    const bool rooted = name.size() > kRootPrefixLength &&
                        SameText(name.substr(0, kRootPrefixLength), std::string(kRootPlaceholder) + "\\");
    if (!rooted) return;
    const std::string problem = PackagePathProblem(name.substr(kRootPrefixLength), encoding);
    if (!problem.empty() && (inside || problem.find("device") != std::string::npos))
        problems.push_back(where + "package path " + PrintableText(problem));
}

// Two sections the system takes for one file, or for a file and a folder.
void CheckPathAliases(const std::vector<std::pair<std::string, std::string>>& files, text::Encoding encoding,
                      std::vector<std::string>& problems) {
    TPathAliases aliases(encoding);
    for (const auto& [name, where] : files) {
        const std::optional<TAlias> alias = aliases.Add(name.substr(kRootPrefixLength));
        if (!alias) continue;
        const std::string& other = files[alias->earlier].second;
        const std::string earlier = other.substr(0, other.size() - 2);  // without its ": "
        switch (alias->kind) {
        case TAliasKind::SameFile: problems.push_back(where + "the system takes it for the same file as " + earlier); break;
        case TAliasKind::FileIsFolder: problems.push_back(where + "names a folder that " + earlier + " needs"); break;
        case TAliasKind::FolderIsFile: problems.push_back(where + "needs a folder that " + earlier + " names as a file"); break;
        }
    }
}

// Control texts: what the runtime's own readers make of PASSWORD.PAK and INFO.PAK.

// Control texts are a few lines; a larger one is not expanded in memory here.
constexpr int32_t kMaxControlText = 1 << 20;

// The expanded member of a control section, or nothing when it does not expand (the section
// checks report why).
std::optional<std::string> ControlText(const std::string& data) {
    try {
        TMemoryStream archive(data);
        const std::vector<TArchiveMember> members = TArchiveReader(archive).List();
        if (members.size() != 1) return std::nullopt;
        const TArchiveMember& member = members.front();
        if (member.Locked || member.ExpandedSize < 0 || member.ExpandedSize > kMaxControlText) return std::nullopt;
        TCodecState state;
        return ExpandControlMember(data, state);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::string CutAt(const std::string& text, const TTextReader& reader) {
    return "a Ctrl+Z (0x1A) on line " + std::to_string(LineNumberAt(text, reader.Position())) +
           " ends the file there for the runtime's reader";
}

// In a UTF-8 package every control text is UTF-8: the runtime shows it, or hands it to the
// system, as UTF-8.
void CheckUtf8Text(const std::string& text, const std::string& where, std::vector<std::string>& problems) {
    if (const std::optional<TUtf8Fault> fault = FindUtf8Fault(text))
        problems.push_back(where + "line " + std::to_string(LineNumberAt(text, fault->offset)) + " is not UTF-8: " +
                           DescribeUtf8Fault(text, *fault));
}

void CheckPasswordText(const std::string& text, const std::vector<std::string>& sectionNames, text::Encoding encoding,
                       const std::string& where, std::vector<std::string>& problems) {
    TTextReader reader(text);
    std::string packagePassword;
    TStringList files, passwords;
    ReadPasswordFile(reader, packagePassword, files, passwords);
    if (reader.Position() < reader.Size()) {
        problems.push_back(where + CutAt(text, reader) +
                           ": the passwords from there on are never read, and files they protect extract without one");
        return;
    }
    std::vector<TFilePassword> pairs;
    for (int i = 0; i < files.Count(); ++i) pairs.push_back({files[i], passwords[i]});
    std::string again;
    try {
        again = PasswordText(packagePassword, pairs);
    } catch (const EControlTextError&) {
    }
    if (again != text) {
        // The line whose bytes the reader took differently is the one the first difference ends.
        size_t same = 0;
        while (same < text.size() && same < again.size() && text[same] == again[same]) ++same;
        problems.push_back(where + "does not read back as written: the runtime reads line " +
                           std::to_string(LineNumberAt(text, same == 0 ? 0 : same - 1)) + " differently");
    }
    // Typed passwords reach the comparison as UTF-8, which a password of other bytes never equals.
    if (encoding == text::Encoding::Utf8) {
        if (!IsUtf8(packagePassword)) problems.push_back(where + "the package password is not UTF-8, so no typed password matches it");
        for (int i = 0; i < files.Count(); ++i)
            if (!IsUtf8(passwords[i]))
                problems.push_back(where + "the password of \"" + PrintableText(files[i]) +
                                   "\" is not UTF-8, so no typed password matches it");
    }
    std::set<std::string> sections;  // as the runtime looks a protected file up: ASCII letters in any case
    for (const std::string& name : sectionNames) sections.insert(UpperCaseAscii(name));
    for (int i = 0; i < files.Count(); ++i) {
        if (!sections.count(UpperCaseAscii(files[i])))
            problems.push_back(where + "protects \"" + PrintableText(files[i]) + "\", which is no section of the package");
    }
}

void CheckSettingsText(const std::string& text, const std::string& where, std::vector<std::string>& problems) {
    TTextReader reader(text);
    try {
        ReadSettingsRecords(reader);
    } catch (const EInOutError& e) {
        problems.push_back(where + "line " + std::to_string(LineNumberAt(text, reader.Position())) +
                           " is not a number where the runtime reads one (" + e.Message() +
                           "); it stops loading the settings there");
        return;
    }
    if (reader.Position() < reader.Size())
        problems.push_back(where + CutAt(text, reader) + ": the settings from there on are never read");
}

// The control texts, after every section has been looked at; `blockFiles`: the files of blocks,
// which passwords may protect as they protect sections.
void CheckControlTexts(const TSectionImage& image, const std::vector<std::string>& names, text::Encoding encoding,
                       const std::vector<std::string>& blockFiles, std::vector<std::string>& problems) {
    std::vector<std::string> files = names;
    files.insert(files.end(), blockFiles.begin(), blockFiles.end());
    for (int32_t n = 1; n <= static_cast<int32_t>(names.size()); ++n) {
        const std::string& name = names[n - 1];
        const bool passwords = name == package::kPasswordSection;
        const bool settings = name == package::kInfoSection;
        const bool shortcuts = name == package::kShortcutSection;
        const bool install = name == package::kInstallSection;
        if (!passwords && !settings && !shortcuts && !install) continue;
        const std::optional<std::string> text = ControlText(image.ReadSection(name));
        if (!text) continue;
        const std::string where = "section " + std::to_string(n) + " \"" + name + "\": ";
        if (passwords) CheckPasswordText(*text, files, encoding, where, problems);
        else if (encoding == text::Encoding::Utf8) CheckUtf8Text(*text, where, problems);
        if (settings) CheckSettingsText(*text, where, problems);
    }
}

// A block: each file's name as a section's would be checked, and the whole stream decoded
// (nothing kept) with every file's size and checksum. False for a section that holds no block.
bool CheckBlock(const std::string& data, text::Encoding encoding, const std::string& where,
                std::vector<std::pair<std::string, std::string>>& fileSections, std::vector<std::string>& blockFiles,
                TCodecState& state, std::vector<std::string>& problems) {
    TMemoryStream archive(data);
    TArchiveReader reader(archive);
    if (!reader.Head().MagicMatches || !IsBlockArchive(reader.Head().CompressId)) return false;
    TBlockReader block(reader, archive, reader.List(), state);
    if (block.Members().empty()) problems.push_back(where + "a block that holds no files");
    for (size_t i = 0; i < block.Members().size(); ++i) {
        const std::string& name = block.Members()[i].Name;
        const std::string at = where + "file \"" + PrintableText(name) + "\": ";
        if (encoding == text::Encoding::Utf8 && !IsUtf8(name)) problems.push_back(at + "its name is not UTF-8");
        if (!ContainsRoot(name)) problems.push_back(at + "not below <root>");
        CheckSectionPath(name, encoding, at, problems);
        if (ContainsRoot(name) && MapsInsideDestination(name)) fileSections.push_back({name, at});
        blockFiles.push_back(name);
        try {
            TCountingStream expanded;
            block.Expand(i, expanded);
        } catch (const Exception& e) {
            problems.push_back(at + e.ClassName() + ": " + e.Message());
        }
    }
    return true;
}

// The package as a whole: it holds sections at all, and matches the digests its builder
// recorded (a package cut short, even to its bare runtime, no longer does).
void CheckWholePackage(const package::TLoadedPackage& loaded, std::vector<std::string>& problems) {
    if (!loaded.DamageText.empty()) problems.push_back("damaged package: " + loaded.DamageText);
    if (loaded.Sections.empty()) problems.push_back("the package holds no sections");
}

// The image as the check reads it: a marked package's sections by their UTF-8 names, a plain
// one's by the bytes its names are written in (a path is judged as the runtime will take it,
// CheckSectionPath), so that each problem names a section as it is written.
class TCheckedSections : public package::TSectionSource {
public:
    explicit TCheckedSections(TSectionImage& image) : image_(image) {}

    // The digests' problem alone: the check puts it in its own words.
    std::string Damage() override {
        const TPackageCheck check = image_.Check();
        return check.condition == TPackageCondition::Damaged ? check.problem : std::string();
    }
    bool Branded() override { return IsBranded(image_.Bytes()); }
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        for (int32_t n = 1, count = image_.SectionCount(); n <= count; ++n) names.push_back(image_.SectionName(n));
        return names;
    }
    std::string_view Data(std::string_view name) override { return image_.SectionData(name); }
    void TakeNames(text::Encoding encoding) override {
        if (encoding == text::Encoding::Utf8) image_.UseUtf8Names();
    }
    std::vector<std::string> UnreadableNames() override { return {}; }

private:
    TSectionImage& image_;
};

}  // namespace

text::Encoding TakeTextEncodingMark(TSectionImage& image) {
    std::vector<std::string> names;
    for (int32_t n = 1; n <= image.SectionCount(); ++n) names.push_back(image.SectionName(n));
    if (package::ReadTextEncodingMark(names, image.SectionData(package::kTextEncodingSection)) !=
        package::TTextEncodingMark::Utf8)
        return text::Encoding::Ansi;
    image.UseUtf8Names();
    return text::Encoding::Utf8;
}

// Every section must read back, list one member and expand (streamed, nothing kept) with a
// good checksum, every package path must name the file the runtime writes, and the control texts
// must read back as written.
std::vector<std::string> VerifyPackage(const std::string& bytes, const std::vector<std::string>* passwords,
                                       TEncryptionSummary* summary) {
    std::vector<std::string> problems;
    TSectionImage image(bytes);
    // The package as the runtime loads it, read on past every damage: its branding, encoding,
    // sections and keys. Each section is then checked from its bytes.
    TCheckedSections source(image);
    std::vector<package::TSectionDamage> damage;
    package::TLoadedPackage loaded = package::LoadPackage(source, {}, {}, &damage);
    if (!loaded.Branded) problems.push_back("not branded: the byte at offset 2 is not 0");
    const text::Encoding encoding = loaded.Encoding;
    // The sections as written: the files of a block stand in its place in the loaded lists.
    const std::vector<std::string> sections = source.Names();
    const int32_t count = static_cast<int32_t>(sections.size());
    std::optional<package::TCipherSection> decoded;
    if (loaded.Keys) decoded = package::DecodeCipherSection(loaded.Keys->Cipher().Data());
    const package::TCipherSection* cipher = decoded ? &*decoded : nullptr;
    std::vector<std::pair<std::string, std::string>> fileSections;  // name and where, for aliases
    std::vector<std::string> blockFiles;
    TCodecState codecState;
    for (int32_t n = 1; n <= count; ++n) {
        const std::string& name = sections[n - 1];
        const std::string where = "section " + std::to_string(n) + " \"" + PrintableText(name) + "\": ";
        const std::string data = image.ReadSection(name);
        if (data.empty()) {
            problems.push_back(where + "does not read back (no end marker, empty, or cut off by another section)");
            continue;
        }
        if (name == package::kCipherSection) continue;  // bytes, no archive: CheckEncryption reads them
        if (name == package::kTextEncodingSection) {  // the mark: its text, no archive
            if (data != package::kTextEncodingData)
                problems.push_back(where + "holds \"" + PrintableText(data.substr(0, 64)) + "\" instead of \"" +
                                   std::string(package::kTextEncodingData) +
                                   "\", the mark of a UTF-8 package; the runtime takes the package for damaged");
            continue;
        }
        if (package::IsBlockSectionName(name) &&
            CheckBlock(data, encoding, where, fileSections, blockFiles, codecState, problems))
            continue;
        const bool isFile = ContainsRoot(name);
        if (isFile) CheckSectionPath(name, encoding, where, problems);
        if (isFile && MapsInsideDestination(name)) fileSections.push_back({name, where});
        if (!isFile && !package::IsControlSectionName(name))
            problems.push_back(where + "neither a control section nor below <root>");
        try {
            TMemoryStream archive(data);
            TArchiveReader reader(archive);
            const std::vector<TArchiveMember> members = reader.List();
            if (members.size() != 1) {
                problems.push_back(where + "holds " + std::to_string(members.size()) + " members instead of 1");
                if (members.empty()) continue;
            }
            const std::string member = members[0].Name;
            const std::string expected = FilePart(name);
            if (isFile && member != expected)
                problems.push_back(where + "member \"" + PrintableText(member) + "\" is not named like the file");
            if (!isFile && !IsSafeFileName(member))
                problems.push_back(where + "member name \"" + PrintableText(member) + "\" is not a plain file name");
            else if (!isFile && encoding == text::Encoding::Utf8 && !IsUtf8(member))
                problems.push_back(where + "member name \"" + PrintableText(member) + "\" is not UTF-8");
            reader.CheckHead();
            // Its contents are checked with the keys, if at all (CheckEncryption).
            if (IsEncryptedSection(cipher, name, data)) continue;
            for (const TArchiveMember& m : members) {
                if (m.Locked) {
                    problems.push_back(where + "member \"" + m.Name + "\" is locked");
                    continue;
                }
                TCountingStream expanded;
                TExpandOptions options;
                options.StoredCheck = loaded.StoredCheck;
                reader.Expand(m, expanded, codecState, options);
                if (expanded.count != m.ExpandedSize)
                    problems.push_back(where + "member \"" + m.Name + "\" expands to " +
                                              std::to_string(expanded.count) + " bytes instead of " +
                                              std::to_string(m.ExpandedSize));
            }
        } catch (const Exception& e) {
            problems.push_back(where + e.ClassName() + ": " + e.Message());
        }
    }
    CheckPathAliases(fileSections, encoding, problems);
    CheckControlTexts(image, sections, encoding, blockFiles, problems);
    const TEncryptionSummary encrypted = CheckEncryption(image, loaded, damage, passwords, problems);
    if (summary) *summary = encrypted;
    CheckWholePackage(loaded, problems);
    return problems;
}

