#include "builder/PackageBuilder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>
#include <system_error>

#include "builder/BlockWriter.h"
#include "builder/PackageEncryption.h"
#include "builder/PackageWriter.h"
#include "builder/PrintableText.h"
#include "builder/RuntimeFace.h"
#include "package/ControlSections.h"
#include "package/InstallSettings.h"
#include "package/SectionNameForm.h"
#include "paths/Dirs.h"
#include "paths/PathAliases.h"
#include "paths/PathSafety.h"
#include "paths/Utf8.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/StringList.h"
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

std::filesystem::path NativePath(const std::string& path) {
#ifdef _WIN32
    return std::filesystem::path(text::Widen(path));  // a UTF-8 name, not the ANSI code page's
#else
    return std::filesystem::path(os::NativePath(path));
#endif
}

// Opening a FIFO waits for a writer and reading a device need not end: only regular files
// (or links to them) are read.
bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(NativePath(path), error);
}

// One file of the system under both names (a link, another spelling of the path); a name that
// names nothing is no file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(NativePath(a), NativePath(b), error) && !error;
}

bool IsOwnFile(const std::string& path, const std::vector<std::string>& ownFiles) {
    for (const std::string& own : ownFiles)
        if (SameFile(path, own)) return true;
    return false;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// * is any run of characters but a backslash, ? one such character; ASCII letters in any case.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && text[t] != '\\' &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(text[t]))) {
            ++p, ++t;
        } else if (p < pattern.size() && pattern[p] == '\\' && text[t] == '\\') {
            ++p, ++t;
        } else if (starP != std::string_view::npos && text[starT] != '\\') {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The folders of version control hold its history, never a file of the product.
bool IsVersionControlFolder(const std::string& name) {
    const std::string lower = LowerCaseAscii(name);
    return lower == ".git" || lower == ".svn" || lower == ".hg";
}

// The source of a package file, a document or an icon.
void CheckSource(const std::string& source, const std::string& given, const std::string& what,
                 const std::string& where) {
    if (!os::FileExists(source))
        throw EBuildError(where + ": " + what + " " + Quoted(given) + " not found");
    if (!IsRegularFile(source))
        throw EBuildError(where + ": " + what + " " + Quoted(given) +
                          " is not a regular file (a FIFO, device or socket is never packaged)");
}

struct PendingFile {
    std::string packagePath;
    std::string source;
    std::string password;
    MemberMethod method;
    std::string where;  // of the key that gave its package path, for messages about the path
    bool solid = true;  // may go into a block
};

// True when `path` is `folder` or lies below it (both resolved, as RealPath gives them).
bool Below(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || path[folder.size()] == '\\' ||
           folder.back() == '/' || folder.back() == '\\';
}

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line); }

void AddFolder(const PackageFolderEntry& folder, const PackageDescription& d, const std::string& baseFolder,
               std::vector<PendingFile>& out, std::vector<std::string>& warnings) {
    const std::string where = Where(d.fileName, folder.sourceLine ? folder.sourceLine : folder.line);
    std::string source = JoinPath(baseFolder, folder.source);
    if (!os::DirectoryExists(source)) throw EBuildError(where + ": folder " + Quoted(folder.source) + " not found");
    const std::string top = NormalPackagePath(folder.packagePath);
    std::vector<bool> used(folder.excludes.size());
    auto excluded = [&](const std::string& below, const std::string& name) {
        bool any = false;
        for (size_t i = 0; i < folder.excludes.size(); ++i) {
            const std::string& pattern = folder.excludes[i].pattern;
            const bool path = pattern.find('\\') != std::string::npos;
            if (MatchesPattern(path ? below : name, pattern)) used[i] = any = true;
        }
        return any;
    };
    // A link may point anywhere on the machine: what is packed stays inside the folder given,
    // and a link back to a folder above never ends the walk.
    const std::string root = os::RealPath(source);
    // Depth-first walk with an explicit stack; each level is sorted, so the order is stable.
    // `below` is the path under the folder's source, for the exclude patterns.
    struct Level {
        std::string disk, package, below;
        std::vector<std::string> above;  // the resolved folders from the top down to this one
    };
    std::vector<Level> stack = {{source, top, "", {root}}};
    while (!stack.empty()) {
        Level level = std::move(stack.back());
        stack.pop_back();
        std::vector<os::DirEntry> entries = os::ListDirectory(level.disk);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::string diskPath = level.disk + "/" + it->name;
            std::string packagePath = level.package.empty() ? it->name : level.package + "\\" + it->name;
            std::string below = level.below.empty() ? it->name : level.below + "\\" + it->name;
            if (excluded(below, it->name) || IsVersionControlFolder(it->name)) continue;
            if (it->isLink) {
                const std::string real = os::RealPath(diskPath);
                if (real.empty())
                    throw EBuildError(where + ": " + Quoted(diskPath) + " is a link that leads nowhere or round in a "
                                      "loop; remove it or point it at a file");
                if (!Below(real, root))
                    throw EBuildError(where + ": " + Quoted(diskPath) + " is a link to " + Quoted(real) +
                                      ", outside the folder " + Quoted(folder.source) +
                                      "; copy what it points at into the folder, or give it with [file]");
            }
            if (it->isDirectory) {
                const std::string real = os::RealPath(diskPath);
                for (const std::string& above : level.above)
                    if (real == above)
                        throw EBuildError(where + ": the folder " + Quoted(diskPath) + " leads back to " + Quoted(above) +
                                          ", a link loop; remove the link");
                std::vector<std::string> trail = level.above;
                trail.push_back(real);
                stack.push_back({diskPath, packagePath, below, std::move(trail)});
                continue;
            }
            // The package being written, and an earlier one, would go into the next.
            if (IsOwnFile(diskPath, d.ownFiles)) continue;
            CheckSource(diskPath, packagePath, "file", where);
            out.push_back({packagePath, diskPath, folder.password, folder.method, where, folder.solid});
        }
    }
    for (size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            warnings.push_back(Where(d.fileName, folder.excludes[i].line) + ": exclude " +
                               Quoted(folder.excludes[i].pattern) + " matches nothing in " + Quoted(folder.source));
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

// `method = auto` of a package file: the codec and level of the package's compression; what
// does not shrink is stored.
void ChooseMethod(ArchiveMemberSource& member, Compression compression) {
    if (member.method != MemberMethod::Auto) return;
    member.storeWhenLarger = true;
    switch (compression) {
        case Compression::Fast: member.method = MemberMethod::Zstd, member.level = 3; break;
        case Compression::Normal: member.method = MemberMethod::Zstd, member.level = 19; break;
        case Compression::Max: member.method = MemberMethod::Lzma, member.level = 9; break;
    }
}

// Runs `work` for every index below `count` on as many threads as there are cores (two at
// most for small counts); the first exception of any ends the others' taking of new work and
// is raised here.
void ForEachOnAllCores(size_t count, const std::function<void(size_t)>& work) {
    const size_t threads = std::max<size_t>(1, std::min<size_t>(std::thread::hardware_concurrency(), count));
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        for (size_t i; (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

ArchiveMemberSource TextMember(const std::string& name, const std::string& text) {
    ArchiveMemberSource member;
    member.name = name;
    member.data = text;
    member.method = MemberMethod::Auto;
    return member;
}

std::string KeyWhere(const PackageDescription& d, const char* key) {
    auto line = d.packageKeyLines.find(key);
    return Where(d.fileName, line == d.packageKeyLines.end() ? 1 : line->second);
}

// The licence is shown as written: an RTF document, or text in the package's encoding, UTF-8.
ArchiveMemberSource LicenceMember(const PackageDescription& d, const std::string& baseFolder) {
    const std::string& given = d.settings.licenceSource;
    const std::string source = JoinPath(baseFolder, given);
    const std::string where = KeyWhere(d, "licence");
    CheckSource(source, given, "licence", where);
    std::string data = ReadWholeFile(source);
    const bool rtf = data.rfind("{\\rtf", 0) == 0;
    if (data.empty()) throw EDescriptionError(where + ": licence " + Quoted(given) + " is empty");
    if (!rtf) {
        if (data.find('\0') != std::string::npos || data.rfind("\xFF\xFE", 0) == 0 || data.rfind("\xFE\xFF", 0) == 0)
            throw EDescriptionError(where + ": licence " + Quoted(given) + " is neither UTF-8 text nor an RTF document; "
                                    "save it as UTF-8 text (.txt) or as RTF");
        if (const std::optional<TUtf8Fault> fault = FindUtf8Fault(data))
            throw EDescriptionError(where + ": licence " + Quoted(given) + " is not UTF-8 text: " +
                                    DescribeUtf8Fault(data, *fault) + "; save it as UTF-8");
    }
    ArchiveMemberSource member = MemberFromFile(rtf ? "licence.rtf" : "licence.txt", source, MemberMethod::Auto);
    return member;
}

// INSTALL.PAK's settings: the installer's keys of [package].
TInstallSettings InstallSettingsOf(const PackageSettings& s) {
    TInstallSettings settings;
    settings.Destination = s.destination;
    settings.OnClash = ClashRuleOf(s.onClash);
    settings.RunAfterRoot = RunAfterCommandNamesRoot(s.runAfterCommand);
    settings.RunAfterWait = s.runAfterWait || s.cleanup;  // the files stay until the command has ended
    settings.Cleanup = s.cleanup;
    settings.FinishMessage = s.finishMessage;
    return settings;
}

// The package program's icon, version information and execution level, from the description.
RuntimeFace FaceOf(const PackageDescription& d, const std::string& baseFolder) {
    const PackageSettings& s = d.settings;
    RuntimeFace face;
    face.version = {s.productName, s.productVersion, s.company, s.description, s.copyright};
    face.administrator = s.administrator;
    if (!s.iconSource.empty()) {
        const std::string source = JoinPath(baseFolder, s.iconSource);
        const std::string where = KeyWhere(d, "icon");
        if (!os::FileExists(source)) throw EBuildError(where + ": icon '" + s.iconSource + "' not found");
        try {
            face.icon = ReadIconFile(ReadWholeFile(source));
            face.iconName = "'" + s.iconSource + "'";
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

// One section of package files: a single file, or a block of several.
struct TSectionPlan {
    std::vector<size_t> files;  // indexes in file order
};

// Runs of files of one stream method and level, under no key, go into blocks of up to
// kMaxBlockBytes; a file that fits in no block, or is alone in its run, gets a section of its own.
std::vector<TSectionPlan> PlanSections(const std::vector<ArchiveMemberSource>& members,
                                       const std::vector<std::optional<uint16_t>>& keys,
                                       const std::vector<PendingFile>& files, bool solid) {
    auto blockable = [&](size_t i) {
        const MemberMethod m = members[i].method;
        return solid && files[i].solid && !keys[i] && (m == MemberMethod::Zstd || m == MemberMethod::Lzma) &&
               members[i].data.size() < kMaxBlockBytes;
    };
    std::vector<TSectionPlan> plan;
    size_t blockBytes = 0;
    bool open = false;  // the last unit is a block that may take more files
    for (size_t i = 0; i < members.size(); ++i) {
        if (!blockable(i)) {
            plan.push_back({{i}});
            open = false;
            continue;
        }
        const ArchiveMemberSource* first = open ? &members[plan.back().files.front()] : nullptr;
        const bool fits = first && first->method == members[i].method && first->level == members[i].level &&
                          blockBytes + members[i].data.size() <= kMaxBlockBytes;
        if (!fits) {
            plan.push_back({});
            blockBytes = 0;
            open = true;
        }
        plan.back().files.push_back(i);
        blockBytes += members[i].data.size();
    }
    return plan;
}

}  // namespace

std::string InfoText(const PackageSettings& settings) { return SettingsText(SettingsRecordOf(settings)); }

std::string BuildPackage(const PackageDescription& d, const std::string& baseFolder, const std::string& runtimeImage,
                         std::vector<std::string>* warnings, TBuildFigures* figures) {
    const std::string file = d.fileName;
    std::vector<std::string> unused;
    std::vector<std::string>& notes = warnings ? *warnings : unused;
    std::vector<PendingFile> files;
    for (const PackageFileEntry& e : d.files) {
        const std::string sourceWhere = Where(file, e.sourceLine ? e.sourceLine : e.line);
        std::string source = JoinPath(baseFolder, e.source);
        CheckSource(source, e.source, "file", sourceWhere);
        if (IsOwnFile(source, d.ownFiles))
            throw EBuildError(sourceWhere + ": file " + Quoted(e.source) + " is " +
                              (!d.ownFiles.empty() && SameFile(source, d.ownFiles[0]) ? "this description"
                                                                                     : "the package being built") +
                              ", which never goes into the package");
        files.push_back({NormalPackagePath(e.packagePath), source, e.password, e.method,
                         Where(file, e.pathLine ? e.pathLine : e.line), e.solid});
    }
    for (const PackageFolderEntry& f : d.folders) AddFolder(f, d, baseFolder, files, notes);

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
        CheckSource(source, s.documentSource, "document", KeyWhere(d, "document"));
        package.AddSection(package::kDocumentSection, SingleMemberArchive(MemberFromFile("document.htm", source, MemberMethod::Auto)));
    }
    if (!s.iconSource.empty()) {
        std::string source = JoinPath(baseFolder, s.iconSource);
        CheckSource(source, s.iconSource, "icon", KeyWhere(d, "icon"));
        package.AddSection(package::kIconSection, SingleMemberArchive(MemberFromFile("icon.ico", source, MemberMethod::Auto)));
    }
    std::unique_ptr<TPackageEncryption> encryption;
    if (EncryptsFiles(d)) {
        encryption = std::make_unique<TPackageEncryption>(s.keyIterations ? s.keyIterations : package::kLeastIterations);
        if (!s.password.empty()) encryption->SetPackageKey(encryption->KeyOf(s.password));
    } else {
        if (const std::string problem = PasswordProblem(s.password); !problem.empty())
            throw EBuildError(KeyWhere(d, "password") + ": the package password cannot be stored: " + problem);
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
    PackageSettings stored = s;
    stored.runAfterCommand = RunAfterCommandOf(s, packagePaths);
    package.AddSection(package::kInfoSection, SingleMemberArchive(TextMember(kInfoMemberName, InfoText(stored))));
    if (!d.shortcuts.empty())
        package.AddSection(package::kShortcutSection, SingleMemberArchive(TextMember(kShortcutMemberName, ShortcutText(d.shortcuts))));
    // Only a package that uses the installer's keys carries them: any other is of the plain format.
    if (const TInstallSettings install = InstallSettingsOf(s); !(install == TInstallSettings{}))
        package.AddSection(package::kInstallSection,
                           SingleMemberArchive(TextMember(kInstallMemberName, InstallSettingsText(install))));
    if (!s.licenceSource.empty())
        package.AddSection(package::kLicenceSection, SingleMemberArchive(LicenceMember(d, baseFolder)));
    // The files are read, then compressed on every core: runs of files that share a method and
    // no key into blocks, every other file into its own archive; the sections go in file order.
    std::vector<ArchiveMemberSource> members(files.size());
    uint64_t fileBytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const PendingFile& f = files[i];
        members[i] = MemberFromFile(FilePart(f.packagePath), f.source, f.method);
        fileBytes += members[i].data.size();
        ChooseMethod(members[i], s.compression);
    }
    const std::vector<TSectionPlan> plan = PlanSections(members, keys, files, s.solid);
    std::vector<std::string> archives(plan.size());
    ForEachOnAllCores(plan.size(), [&](size_t u) {
        const TSectionPlan& unit = plan[u];
        if (unit.files.size() > 1) {
            std::vector<ArchiveMemberSource> block;
            for (size_t i : unit.files) {
                block.push_back(std::move(members[i]));
                block.back().name = kRootPrefix + files[i].packagePath;
            }
            archives[u] = BlockArchive(block);
            return;
        }
        const size_t i = unit.files.front();
        const std::string section = kRootPrefix + files[i].packagePath;
        archives[u] = keys[i] ? encryption->Archive(members[i], section, *keys[i]) : SingleMemberArchive(members[i]);
        members[i] = {};
    });
    if (figures) {
        figures->FileBytes = fileBytes;
        figures->ArchiveBytes = 0;
        for (const std::string& archive : archives) figures->ArchiveBytes += archive.size();
        figures->Blocks = 0;
        for (const TSectionPlan& unit : plan) figures->Blocks += unit.files.size() > 1;
    }
    size_t blocks = 0;
    for (size_t u = 0; u < plan.size(); ++u) {
        // The mark above says how the names are stored: a 0xB6 of a letter as 0xFF.
        const std::string name = plan[u].files.size() > 1 ? BlockSectionName(++blocks)
                                                          : kRootPrefix + files[plan[u].files.front()].packagePath;
        package.AddSection(package::StoredSectionName(name), archives[u]);
        std::string().swap(archives[u]);
    }
    return package.Release();
}
