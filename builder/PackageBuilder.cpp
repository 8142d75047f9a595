#include "builder/PackageBuilder.h"

#include <algorithm>
#include <map>

#include "builder/PackageWriter.h"
#include "package/ControlSections.h"
#include "paths/Dirs.h"
#include "paths/PathSafety.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"

namespace {

const char* const kRootPrefix = "<root>\\";

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return folder + name;
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return name;  // absolute
    char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "\\" + name;
}

// Package paths use backslashes, no leading one, and never climb out of the root.
std::string CleanPackagePath(std::string path, const std::string& where) {
    std::replace(path.begin(), path.end(), '/', '\\');
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if ((start < path.size() && part.empty()) || part == "." || part == ".." ||
            part.find(':') != std::string::npos)
            throw EBuildError(where + ": package path '" + path + "' must stay below the package root");
        start = end + 1;
    }
    if (!IsSafeRelativePath(path))
        throw EBuildError(where + ": package path '" + path + "' names a device or is not a plain path");
    return path;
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
    if (!os::DirectoryExists(source)) throw EBuildError(where + ": folder '" + folder.source + "' not found");
    std::string top = folder.packagePath.empty() ? std::string() : CleanPackagePath(folder.packagePath, where);
    // Depth-first walk with an explicit stack; each level is sorted, so the order is stable.
    std::vector<std::pair<std::string, std::string>> stack = {{source, top}};
    while (!stack.empty()) {
        auto [disk, package] = stack.back();
        stack.pop_back();
        std::vector<os::DirEntry> entries = os::ListDirectory(disk);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::string diskPath = disk + "/" + it->name;
            std::string packagePath = package.empty() ? it->name : package + "\\" + it->name;
            if (it->isDirectory) stack.push_back({diskPath, packagePath});
            else out.push_back({packagePath, diskPath, folder.password, folder.method, where});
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

}  // namespace

std::string PasswordText(const std::string& packagePassword,
                         const std::vector<std::pair<std::string, std::string>>& filePasswords) {
    auto scrambled = [](const std::string& password, const std::string& whose) {
        std::string s = Scramble(password);
        if (s.find('\r') != std::string::npos || s.find('\n') != std::string::npos)
            throw EBuildError("the password of " + whose +
                              " cannot be stored: scrambled, it holds a line break (change a character)");
        return s;
    };
    std::string text = scrambled(packagePassword, "the package") + "\r\n";
    for (const auto& [section, password] : filePasswords)
        text += section + "\r\n" + scrambled(password, section) + "\r\n";
    return text;
}

std::string BuildPackage(const PackageDescription& d, const std::string& baseFolder, const std::string& runtimeImage) {
    const std::string file = d.fileName;
    std::vector<PendingFile> files;
    for (const PackageFileEntry& e : d.files) {
        std::string where = file + ":" + std::to_string(e.line);
        std::string source = JoinPath(baseFolder, e.source);
        if (!os::FileExists(source)) throw EBuildError(where + ": file '" + e.source + "' not found");
        files.push_back({CleanPackagePath(e.packagePath, where), source, e.password, e.method, where});
    }
    for (const PackageFolderEntry& f : d.folders) AddFolder(f, baseFolder, file + ":" + std::to_string(f.line), files);

    // Byte order puts a name before every longer name it begins, which keeps each section
    // readable by name (an end marker is found by its first occurrence).
    std::stable_sort(files.begin(), files.end(),
                     [](const PendingFile& a, const PendingFile& b) { return a.packagePath < b.packagePath; });
    std::map<std::string, std::string> seen;
    for (const PendingFile& f : files) {
        std::string key = f.packagePath;
        std::transform(key.begin(), key.end(), key.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
        auto [it, fresh] = seen.emplace(key, f.where);
        if (!fresh) throw EBuildError(f.where + ": package path '" + f.packagePath + "' is also given at " + it->second);
    }

    PackageWriter package(runtimeImage, PackageLayout::Indexed);
    const PackageSettings& s = d.settings;
    if (!s.documentSource.empty()) {
        std::string source = JoinPath(baseFolder, s.documentSource);
        if (!os::FileExists(source)) throw EBuildError(file + ": document '" + s.documentSource + "' not found");
        package.AddSection(package::kDocumentSection, SingleMemberArchive(MemberFromFile("document.htm", source, MemberMethod::Auto)));
    }
    if (!s.iconSource.empty()) {
        std::string source = JoinPath(baseFolder, s.iconSource);
        if (!os::FileExists(source)) throw EBuildError(file + ": icon '" + s.iconSource + "' not found");
        package.AddSection(package::kIconSection, SingleMemberArchive(MemberFromFile("icon.ico", source, MemberMethod::Auto)));
    }
    std::vector<std::pair<std::string, std::string>> filePasswords;
    for (const PendingFile& f : files)
        if (!f.password.empty()) filePasswords.push_back({kRootPrefix + f.packagePath, f.password});
    if (!s.password.empty() || !filePasswords.empty())
        package.AddSection(package::kPasswordSection, SingleMemberArchive(TextMember(kPasswordMemberName, PasswordText(s.password, filePasswords))));
    package.AddSection(package::kInfoSection, SingleMemberArchive(TextMember(kInfoMemberName, InfoText(s))));
    if (!d.shortcuts.empty())
        package.AddSection(package::kShortcutSection, SingleMemberArchive(TextMember(kShortcutMemberName, ShortcutText(d.shortcuts))));
    for (const PendingFile& f : files)
        package.AddSection(kRootPrefix + f.packagePath, SingleMemberArchive(MemberFromFile(FilePart(f.packagePath), f.source, f.method)));
    return package.Release();
}
