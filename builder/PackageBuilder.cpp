#include "builder/PackageBuilder.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "builder/PackageEncryption.h"
#include "builder/PackageWriter.h"
#include "builder/PrintableText.h"
#include "builder/RuntimeFace.h"
#include "package/ControlSections.h"
#include "package/SectionNameForm.h"
#include "paths/Dirs.h"
#include "paths/PathAliases.h"
#include "paths/PathSafety.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

namespace {

const std::string kRootPrefix = std::string(kRootPlaceholder) + "\\";

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return folder + name;
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return name;  // absolute
    char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "\\" + name;
}

// Package paths use backslashes and no leading or trailing one; a "/" in a description
// separates folders too.
std::string NormalPackagePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

std::string Quoted(const std::string& bytes) {
    std::string quoted(1, '\'');
    quoted += PrintableText(bytes);
    quoted += '\'';
    return quoted;
}

// Opening a FIFO waits for a writer and reading a device need not end: only regular files
// (or links to them) are read.
bool IsRegularFile(const std::string& path) {
    std::error_code error;
#ifdef _WIN32
    const std::filesystem::path native(text::Widen(path));  // a UTF-8 name, not the ANSI code page's
#else
    const std::filesystem::path native(os::NativePath(path));
#endif
    return std::filesystem::is_regular_file(native, error);
}

// The source of a package file, a document or an icon.
void CheckSource(const std::string& source, const std::string& given, const std::string& what,
                 const std::string& where) {
    if (!os::FileExists(source)) throw EBuildError(where + ": " + what + " " + Quoted(given) + " not found");
    if (!IsRegularFile(source))
        throw EBuildError(where + ": " + what + " " + Quoted(given) +
                          " is not a regular file (a FIFO, device or socket is never packaged)");
}

struct PendingFile {
    std::string packagePath;
    std::string source;
    std::string password;
    MemberMethod method;
    std::string where;
};

void AddFolder(const PackageFolderEntry& folder, const std::string& baseFolder, const std::string& where,
               std::vector<PendingFile>& out) {
    std::string source = JoinPath(baseFolder, folder.source);
    if (!os::DirectoryExists(source)) throw EBuildError(where + ": folder " + Quoted(folder.source) + " not found");
    const std::string top = NormalPackagePath(folder.packagePath);
    // Depth-first walk with an explicit stack; each level is sorted, so the order is stable.
    std::vector<std::pair<std::string, std::string>> stack = {{source, top}};
    while (!stack.empty()) {
        auto [disk, package] = stack.back();
        stack.pop_back();
        std::vector<os::DirEntry> entries = os::ListDirectory(disk);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::string diskPath = disk + "/" + it->name;
            std::string packagePath = package.empty() ? it->name : package + "\\" + it->name;
            if (it->isDirectory) {
                stack.push_back({diskPath, packagePath});
                continue;
            }
            CheckSource(diskPath, packagePath, "file", where);
            out.push_back({packagePath, diskPath, folder.password, folder.method, where});
        }
    }
}

ArchiveMemberSource MemberFromFile(const std::string& name, const std::string& path, MemberMethod method) {
    ArchiveMemberSource member;
    member.name = name;
    member.data = ReadWholeFile(path);
    member.method = method;
    uint32_t date = 0;
    if (os::GetLastWriteTimeDos(path, date)) member.fileDate = date;
    uint32_t attributes = os::GetAttributes(path);
    if (attributes != os::kInvalidAttributes)
        member.attributes = static_cast<int16_t>(attributes & (os::kAttrReadOnly | os::kAttrHidden | os::kAttrSystem | os::kAttrArchive));
    return member;
}

ArchiveMemberSource TextMember(const std::string& name, const std::string& text) {
    ArchiveMemberSource member;
    member.name = name;
    member.data = text;
    member.method = MemberMethod::Auto;
    return member;
}

// The package program's icon, version information and execution level, from the description.
RuntimeFace FaceOf(const PackageDescription& d, const std::string& baseFolder) {
    const PackageSettings& s = d.settings;
    RuntimeFace face;
    face.version = {s.productName, s.productVersion, s.company, s.description, s.copyright};
    face.administrator = s.administrator;
    if (!s.iconSource.empty()) {
        const std::string source = JoinPath(baseFolder, s.iconSource);
        auto line = d.packageKeyLines.find("icon");
        const std::string where = d.fileName + ":" + std::to_string(line == d.packageKeyLines.end() ? 1 : line->second);
        if (!os::FileExists(source)) throw EBuildError(where + ": icon '" + s.iconSource + "' not found");
        try {
            face.icon = ReadIconFile(ReadWholeFile(source));
        } catch (const EIconFile& e) {
            throw EDescriptionError(where + ": icon '" + s.iconSource + "': " + e.Message() +
                                    "; save the picture as a Windows icon (.ico)");
        }
    }
    return face;
}

// Two paths the system takes for one file, or for a file and a folder, would overwrite each
// other or fail at the user's; every path must name a file the runtime writes as named.
void CheckPackagePaths(const std::vector<PendingFile>& files) {
    TPathAliases aliases(text::Encoding::Utf8);
    for (const PendingFile& f : files) {
        const std::string problem = PackagePathProblem(f.packagePath, text::Encoding::Utf8);
        if (!problem.empty())
            throw EBuildError(f.where + ": package path " + Quoted(f.packagePath) + " " + PrintableText(problem));
        // The runtime reads no longer section name; the bound counts bytes, so a path of
        // letters that take two or three bytes each reaches it sooner.
        const size_t nameLength = kRootPrefix.size() + f.packagePath.size();
        if (nameLength > kMaxSectionNameLength)
            throw EBuildError(f.where + ": package path " + Quoted(f.packagePath) + " makes a section name of " +
                              std::to_string(nameLength) + " bytes; the runtime reads at most " +
                              std::to_string(kMaxSectionNameLength) + " (\"<root>\\\" and the path in UTF-8): "
                              "shorten the path");
        const std::optional<TAlias> alias = aliases.Add(f.packagePath);
        if (!alias) continue;
        const PendingFile& other = files[alias->earlier];
        const std::string given = Quoted(other.packagePath) + " (given at " + other.where + ")";
        switch (alias->kind) {
        case TAliasKind::SameFile:
            throw EBuildError(f.where + ": package path " + Quoted(f.packagePath) + " is one file with " + given);
        case TAliasKind::FileIsFolder:
            throw EBuildError(f.where + ": package path " + Quoted(f.packagePath) + " is also the folder of " + given);
        case TAliasKind::FolderIsFile:
            throw EBuildError(f.where + ": package path " + Quoted(f.packagePath) + " lies below the file " + given);
        }
    }
}

// The settings record the description's [package] gives.
TSettingsRecord SettingsRecordOf(const PackageSettings& s) {
    return TSettingsRecord{
        .title = s.title,
        .openAfterPath = s.openAfter,
        .siteLinkText = s.siteText,
        .siteUrl = s.siteUrl,
        .affiliateId = s.affiliateId,
        .displayMode = s.displayMode,
        .extractToTemp = s.extractToTemp,
        .runAfter = s.runAfter,
        .runAfterCommand = s.runAfterCommand,
        .startUrl = s.startUrl,
        .bannerSwitch = s.hideBanner,
        .windowWidth = s.width,
        .windowHeight = s.height,
        .maximized = s.maximized,
        .brandLabel = s.brandLabel,
        .extractCaption = s.extractCaption,
        .useIcon = s.useIcon,
    };
}

}  // namespace

std::string InfoText(const PackageSettings& settings) { return SettingsText(SettingsRecordOf(settings)); }

std::string BuildPackage(const PackageDescription& d, const std::string& baseFolder, const std::string& runtimeImage) {
    const std::string file = d.fileName;
    std::vector<PendingFile> files;
    for (const PackageFileEntry& e : d.files) {
        std::string where = file + ":" + std::to_string(e.line);
        std::string source = JoinPath(baseFolder, e.source);
        CheckSource(source, e.source, "file", where);
        files.push_back({NormalPackagePath(e.packagePath), source, e.password, e.method, where});
    }
    for (const PackageFolderEntry& f : d.folders) AddFolder(f, baseFolder, file + ":" + std::to_string(f.line), files);

    // Byte order puts a name before every longer name it begins, which keeps each section
    // readable by name (an end marker is found by its first occurrence).
    std::stable_sort(files.begin(), files.end(),
                     [](const PendingFile& a, const PendingFile& b) { return a.packagePath < b.packagePath; });
    CheckPackagePaths(files);

    std::vector<std::string> packagePaths;
    for (const PendingFile& f : files) packagePaths.push_back(f.packagePath);
    CheckDescriptionAgainstFiles(d, packagePaths);

    PackageWriter package(DressRuntime(runtimeImage, FaceOf(d, baseFolder)), PackageLayout::Indexed);
    // First, so that whoever reads the package knows how to read every name and text after it.
    package.AddSection(package::kTextEncodingSection, package::kTextEncodingData);
    const PackageSettings& s = d.settings;
    if (!s.documentSource.empty()) {
        std::string source = JoinPath(baseFolder, s.documentSource);
        CheckSource(source, s.documentSource, "document", file);
        package.AddSection(package::kDocumentSection, SingleMemberArchive(MemberFromFile("document.htm", source, MemberMethod::Auto)));
    }
    if (!s.iconSource.empty()) {
        std::string source = JoinPath(baseFolder, s.iconSource);
        CheckSource(source, s.iconSource, "icon", file);
        package.AddSection(package::kIconSection, SingleMemberArchive(MemberFromFile("icon.ico", source, MemberMethod::Auto)));
    }
    std::unique_ptr<TPackageEncryption> encryption;
    if (EncryptsFiles(d)) {
        encryption = std::make_unique<TPackageEncryption>(s.keyIterations ? s.keyIterations : package::kLeastIterations);
        if (!s.password.empty()) encryption->SetPackageKey(encryption->KeyOf(s.password));
    } else {
        if (const std::string problem = PasswordProblem(s.password); !problem.empty())
            throw EBuildError(file + ": the package password cannot be stored: " + problem);
        std::vector<TFilePassword> filePasswords;
        for (const PendingFile& f : files) {
            if (f.password.empty()) continue;
            if (const std::string problem = PasswordProblem(f.password); !problem.empty())
                throw EBuildError(f.where + ": the password of " + Quoted(f.packagePath) + " cannot be stored: " + problem);
            filePasswords.push_back({kRootPrefix + f.packagePath, f.password});
        }
        if (!s.password.empty() || !filePasswords.empty())
            package.AddSection(package::kPasswordSection, SingleMemberArchive(TextMember(kPasswordMemberName, PasswordText(s.password, filePasswords))));
    }
    // Which key each file takes, before any is sealed: CIPHER.PAK goes where PASSWORD.PAK
    // would, ahead of the settings and the files.
    std::vector<std::optional<uint16_t>> keys(files.size());
    if (encryption) {
        for (size_t i = 0; i < files.size(); ++i) {
            const PendingFile& f = files[i];
            if (f.password.empty() && s.password.empty()) continue;
            keys[i] = encryption->KeyOf(f.password.empty() ? s.password : f.password);
            encryption->Protect(kRootPrefix + f.packagePath, *keys[i], !f.password.empty());
        }
        package.AddSection(package::kCipherSection, encryption->SectionData());
    }
    package.AddSection(package::kInfoSection, SingleMemberArchive(TextMember(kInfoMemberName, InfoText(s))));
    if (!d.shortcuts.empty())
        package.AddSection(package::kShortcutSection, SingleMemberArchive(TextMember(kShortcutMemberName, ShortcutText(d.shortcuts))));
    for (size_t i = 0; i < files.size(); ++i) {
        const PendingFile& f = files[i];
        const ArchiveMemberSource member = MemberFromFile(FilePart(f.packagePath), f.source, f.method);
        const std::string section = kRootPrefix + f.packagePath;
        // The mark above says how the names are stored: a 0xB6 of a letter as 0xFF.
        package.AddSection(package::StoredSectionName(section),
                           keys[i] ? encryption->Archive(member, section, *keys[i]) : SingleMemberArchive(member));
    }
    return package.Release();
}
