// Names in any script, end to end, under each ANSI code page the suite is registered with: the
// package run-names.sh built from names.pkg (a UTF-8 description) is opened in its window and
// extracted silently, also with switches outside every code page, and a plain package of
// Windows-1252 names is extracted as such packages always were. The driver checks what only the Windows side sees (the window's texts, the
// destination list, the exit code, the log) and writes what the script checks on the Linux
// side: OUTDIR\SCENARIO.files (the destination, then every file expected below it) and
// OUTDIR\SCENARIO.links (link file|target|working folder, one a line).
#include <shlobj.h>

#include <algorithm>
#include <fstream>

#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"
#include "tests/names/NamesTable.h"
#include "tests/names/WideTexts.h"

namespace {

using namespace gui;
using namespace extraction_test;
using namespace names_test;

// What run-names.sh left in the scenario's folder.
struct Prepared {
    std::vector<DescribedSection> description;
    std::vector<std::string> paths;  // package paths below <root>, UTF-8
    std::string package;             // names.exe, built from the description
};

// Every scenario first makes sure the prefix runs under the code page it was registered for:
// a run under another one would prove nothing.
void CheckCodePage() {
    const unsigned requested = RequestedCodePage();
    if (requested == 0) throw Failure("TS_WINE_CODEPAGE is not set: run the suite through ctest or run-names.sh");
    TS_CHECK_EQ(static_cast<long long>(GetACP()), static_cast<long long>(requested));
}

Prepared Prepare(const Context& context) {
    CheckCodePage();
    return {ReadDescription(context.outDir + "\\names.pkg"), ReadLines(context.outDir + "\\names.paths"),
            context.outDir + "\\names.exe"};
}

std::string CodePageTag() { return "cp" + std::to_string(RequestedCodePage()); }

std::vector<std::string> Sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

std::string Fields(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + fields[i];
    return line;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
}

std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        throw Failure("no shell folder " + std::to_string(csidl));
    return Utf8(path);
}

// The bytes of a file named in UTF-8.
// A run log without its first line, which names the package and the time of the run.
std::string LogBody(const std::string& log) {
    if (log.rfind("package\t", 0) != 0) return log;
    const size_t end = log.find("\r\n");
    return end == std::string::npos ? std::string() : log.substr(end + 2);
}

std::string ReadBytes(const std::string& path) {
    const HANDLE file = CreateFileW(driver::Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw Failure("missing file " + path);
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The log of a silent run: one "written" line a file (in section order, here compared as a
// set) and the exit code last.
void CheckLog(const std::string& logFile, const std::string& dest, const std::vector<std::string>& paths) {
    std::vector<std::string> lines;
    std::string text = ReadBytes(logFile);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    TS_CHECK(!lines.empty());
    TS_CHECK_EQ(lines.back(), std::string("exit code\t0"));
    lines.pop_back();
    // The first line names the package and the time of the run.
    if (!lines.empty() && lines.front().rfind("package\t", 0) == 0) lines.erase(lines.begin());
    std::vector<std::string> expected;
    for (const std::string& path : paths) expected.push_back("written\t" + dest + "\\" + path);
    TS_CHECK_EQ(Join(Sorted(lines)), Join(Sorted(expected)));
}

// Starts a program with a command line given whole as UTF-16 (TProgram's goes through the ANSI
// code page) and returns its exit code.
DWORD RunToEnd(const std::string& commandLine) {
    std::wstring line = driver::Utf16(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        throw Failure("cannot start " + commandLine);
    const bool ended = WaitForSingleObject(info.hProcess, kPatience) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(info.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (!ended) throw Failure("the program did not end: " + commandLine);
    return code;
}

}  // namespace

// The window's own texts and the destination list, read back through the windows as UTF-16.
TS_SCENARIO(window) {
    const Prepared prepared = Prepare(context);
    TProgram program(prepared.package);
    HWND main = program.WaitForMainWindow();
    Screenshot(main, "names-window-" + CodePageTag());
    struct WindowText {
        const char* name;
        int id;  // 0: the window's own caption
        std::string expected;
    };
    const WindowText texts[] = {
        {"caption", 0, "Trovesmith"},
        {"title", kTitlePanel, Value(prepared.description, "[package]", "title")},
        {"site link", kLabel1, Value(prepared.description, "[package]", "site-text")},
        {"Extract", kBtnExtract, Value(prepared.description, "[package]", "extract-caption")},
    };
    ForEachCase(texts, [&](const WindowText& item) {
        TS_CHECK_EQ(Text(item.id ? Child(main, item.id) : main), item.expected);
    });

    Click(Child(main, kBtnExtract));
    HWND dialog = WaitForCaption(program, "Choose Destination Folder");
    Screenshot(dialog, "names-destination-" + CodePageTag());
    std::vector<std::string> expected;
    for (const std::string& path : prepared.paths) {
        const std::string folder = FolderPart(path);
        expected.push_back(FilePart(path) + "|" + (folder.empty() ? "<root>" : folder));
    }
    // Rows come in section order; the suite is about the names, so they are compared as a set.
    TS_CHECK_EQ(Join(Sorted(WideListRows(program.ProcessId(), Child(dialog, kContents), 2))), Join(Sorted(expected)));
    Click(Child(dialog, kDestinationCancel));
    for (int i = 0; i < 600 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) Sleep(50);
    Click(Child(main, kBtnClose));
    program.WaitForExit();
}

// A silent run writes every file under its own name, whatever the code page, also where the
// full path passes 260 characters; the shortcuts carry the names of the description.
TS_SCENARIO(extract) {
    const Prepared prepared = Prepare(context);
    const std::string dest = "C:\\names-dest", logFile = "C:\\names-log.txt";
    TProgram program(prepared.package, "/S /LOG=" + logFile + " /D=" + dest);
    const DWORD code = program.WaitForExit();
    std::vector<std::string> files = {dest};
    files.insert(files.end(), prepared.paths.begin(), prepared.paths.end());
    WriteLines(context.outDir + "\\extract.files", files);

    // The link's target path is stored in the ANSI code page by the system's link writer (as
    // Wine 8 does): only what the code page holds of it can come back. Its working folder is
    // stored as Unicode and comes back whole.
    const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY), programs = ShellFolder(CSIDL_PROGRAMS);
    std::vector<std::string> links;
    for (const DescribedSection& section : prepared.description) {
        if (section.header != "[shortcut]") continue;
        const std::string target = dest + section.keys.at("target").substr(std::string("<root>").size());
        const std::string& location = section.keys.at("location");
        const std::string name = section.keys.at("name") + ".lnk";
        auto link = [&](const std::string& folder) {
            links.push_back(Fields({folder + "\\" + name, ThroughAnsi(target), FolderPart(target) + "\\"}));
        };
        if (location.find("Desktop") != std::string::npos) link(desktop);
        if (location.find("Start Menu Programs") != std::string::npos) {
            const auto group = section.keys.find("group");
            link(group == section.keys.end() || group->second.empty() ? programs : programs + "\\" + group->second);
        }
    }
    WriteLines(context.outDir + "\\extract.links", links);
    TS_CHECK_EQ(static_cast<long long>(code), 0LL);
    CheckLog(logFile, dest, prepared.paths);
}

// Switches naming folders and files outside every ANSI code page reach a UTF-8 package whole:
// the command line is UTF-16 on its way, as a deployment script's would be.
TS_SCENARIO(switches) {
    const Prepared prepared = Prepare(context);
    const std::string dest = "C:\\Ziel Назначение 目的地 😀", logFile = "C:\\журнал 😀.txt";
    const DWORD code = RunToEnd("\"" + prepared.package + "\" /S \"/LOG=" + logFile + "\" \"/D=" + dest + "\"");
    std::vector<std::string> files = {dest};
    files.insert(files.end(), prepared.paths.begin(), prepared.paths.end());
    WriteLines(context.outDir + "\\switches.files", files);
    TS_CHECK_EQ(static_cast<long long>(code), 0LL);
    CheckLog(logFile, dest, prepared.paths);
}

// A package of the plain format (no mark) keeps its names as bytes of the ANSI code page:
// Windows-1252 names come out as they always did under 1252, and as the same bytes read in
// Windows-1251 under 1251.
TS_SCENARIO(plain) {  // code pages: 1252 1251
    CheckCodePage();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Caf\xE9 Men\xFC.txt", "plain caf\xE9"},
        {"Gr\xFC\xDF" "e\\\xC0 la carte \xA9.txt", "plain carte"},
    };
    PackageMaker maker;
    maker.Settings(PackageSettings{});
    for (const auto& [path, data] : files) maker.File({path, data});
    const std::string package = maker.Save(context, "plain.exe");
    const std::string dest = "C:\\plain-dest", logFile = "C:\\plain-log.txt";
    TProgram program(package, "/S /LOG=" + logFile + " /D=" + dest);
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);

    const bool cyrillic = RequestedCodePage() == 1251;
    const std::vector<std::string> expected =
        cyrillic ? std::vector<std::string>{"Cafй Menь.txt", "GrьЯe\\А la carte ©.txt"}
                 : std::vector<std::string>{"Café Menü.txt", "Grüße\\À la carte ©.txt"};
    std::vector<std::string> lines = {dest};
    lines.insert(lines.end(), expected.begin(), expected.end());
    WriteLines(context.outDir + "\\plain.files", lines);
    for (size_t i = 0; i < files.size(); ++i) TS_CHECK_EQ(ReadFileText(dest + "\\" + files[i].first), files[i].second);
    CheckLog(logFile, dest, expected);
}

namespace {

// Files below a folder named in UTF-8, as paths relative to it ("" when it is not there).
void WideFilesBelow(const std::wstring& folder, const std::wstring& relative, std::vector<std::string>& out) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\" + relative + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) WideFilesBelow(folder, relative + name + L"\\", out);
        else out.push_back(Utf8(relative + name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::vector<std::string> FilesBelowUtf8(const std::string& folder) {
    std::vector<std::string> files;
    WideFilesBelow(driver::Utf16(folder), L"", files);
    return Sorted(files);
}

bool ExistsUtf8(const std::string& path) {
    return GetFileAttributesW(driver::Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFoldersUtf8(const std::string& path) {
    for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
        CreateDirectoryW(driver::Utf16(path.substr(0, at)).c_str(), nullptr);
        if (at == std::string::npos) break;
    }
}

// Runs a command line (UTF-16 on its way) in `folder`, with TEMP and TMP set to `temp` when it
// is given; the exit code.
DWORD RunIn(const std::string& commandLine, const std::string& folder, const std::string& temp) {
    std::wstring environment;
    if (!temp.empty()) {
        wchar_t* block = GetEnvironmentStringsW();
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
            const std::wstring line = entry;
            if (_wcsnicmp(line.c_str(), L"TEMP=", 5) == 0 || _wcsnicmp(line.c_str(), L"TMP=", 4) == 0) continue;
            environment += line + L'\0';
        }
        FreeEnvironmentStringsW(block);
        environment += L"TEMP=" + driver::Utf16(temp) + L'\0' + L"TMP=" + driver::Utf16(temp) + L'\0';
    }
    std::wstring line = driver::Utf16(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(), driver::Utf16(folder).c_str(), &startup,
                        &info))
        throw Failure("cannot start " + commandLine);
    const bool ended = WaitForSingleObject(info.hProcess, kPatience) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(info.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (!ended) throw Failure("the program did not end: " + commandLine);
    return code;
}

}  // namespace

// Folders the system gives by names that no ANSI code page holds, or holds only as a look-alike
// (U+2215 for "\", "L" for "Ł"), reach a silent run whole, in a package with the UTF-8 mark and
// in a plain one: the destination of /D=, a relative and a drive-relative one read against the
// folder the package was started in, a package that lies in such a folder, and the temporary
// folder of a package that extracts there. Each file lands where it was sent and nowhere else,
// and the log names that place.
TS_SCENARIO(lookalikes) {
    CheckCodePage();
    const std::string slash = "\xE2\x88\x95", lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // ∕ and Łódź
    struct Case {
        const char* name;
        std::string root;          // every file of the case lies below it (its own folder)
        std::string packageIn;     // where the package lies ("": the work folder)
        std::string startedIn;     // the folder the package is started in
        std::string temp;          // the temporary folder ("": the prefix's own)
        std::string switches;      // besides /S and /LOG=
        std::string log;           // the log file, as the switch names it
        std::string expected;      // the one file written, full path
        std::string lookAlike;     // where a narrowed name would have sent it
    };
    const std::string r = "C:\\la-" + CodePageTag() + "\\";
    const Case cases[] = {
        {"/D= with U+2215 for a separator", r + "1", "", r + "1", "", "/D=" + r + "1\\x" + slash + ".." + slash + ".." + slash +
             ".." + slash + "windows" + slash + "evil", r + "1\\run.log",
         r + "1\\x" + slash + ".." + slash + ".." + slash + ".." + slash + "windows" + slash + "evil\\a.txt",
         "C:\\windows\\evil\\a.txt"},
        {"/D= outside the code page", r + "2", "", r + "2", "", "/D=" + r + "2\\" + lodz + "\\out", r + "2\\run.log",
         r + "2\\" + lodz + "\\out\\a.txt", ""},
        {"relative /D= from a folder outside the code page", r + "3", "", r + "3\\start " + lodz, "",
         "/D=out" + slash + "x", "run.log", r + "3\\start " + lodz + "\\out" + slash + "x\\a.txt", ""},
        {"drive-relative /D= and /LOG=", r + "4", "", r + "4\\" + lodz, "", "/D=C:dest", "C:run.log",
         r + "4\\" + lodz + "\\dest\\a.txt", ""},
        {"the package in a folder outside the code page", r + "5", r + "5\\pkg " + lodz + slash + "x",
         r + "5\\pkg " + lodz + slash + "x", "", "/D=out", "run.log", r + "5\\pkg " + lodz + slash + "x\\out\\a.txt", ""},
        {"a temporary folder outside the code page", r + "6", "", r + "6", r + "6\\tmp-" + lodz, "", r + "6\\run.log",
         r + "6\\tmp-" + lodz + "\\a.txt", ""},
    };
    for (const bool marked : {true, false}) {
        for (const bool toTemp : {false, true}) {
            PackageMaker maker;
            if (marked) maker.Raw("UTF8.PAK", "UTF-8");
            PackageSettings settings;
            settings.extractToTemp = toTemp;
            maker.Settings(settings).File({"a.txt", "look-alike"});
            maker.Save(context, std::string(marked ? "marked" : "plain") + (toTemp ? "-temp" : "") + ".exe");
        }
    }
    struct Run {
        std::string name;
        bool marked;
        const Case* c;
    };
    std::vector<Run> runs;
    for (const bool marked : {true, false})
        for (const Case& c : cases) runs.push_back({std::string(marked ? "marked" : "plain") + ", " + c.name, marked, &c});
    {
        ForEachCase(runs.data(), runs.data() + runs.size(), [&](const Run& run) {
            const Case& c = *run.c;
            const bool marked = run.marked;
            const std::string kind = marked ? "marked" : "plain";
            const std::string root = c.root + "-" + kind;
            auto inRoot = [&](const std::string& path) { return path.compare(0, c.root.size(), c.root) == 0 ? root + path.substr(c.root.size()) : path; };
            const std::string startedIn = inRoot(c.startedIn), packageIn = inRoot(c.packageIn), temp = inRoot(c.temp);
            MakeFoldersUtf8(startedIn);
            if (!temp.empty()) MakeFoldersUtf8(temp);
            std::string package = context.workDir + "\\" + kind + (temp.empty() ? "" : "-temp") + ".exe";
            if (!packageIn.empty()) {
                MakeFoldersUtf8(packageIn);
                const std::string copy = packageIn + "\\setup.exe";
                TS_CHECK(CopyFileW(driver::Utf16(package).c_str(), driver::Utf16(copy).c_str(), FALSE) != 0);
                package = copy;
            }
            std::string switches = c.switches;
            for (size_t at = switches.find(c.root); at != std::string::npos; at = switches.find(c.root, at + root.size()))
                switches.replace(at, c.root.size(), root);
            const std::string log = inRoot(c.log);
            const DWORD code = RunIn("\"" + package + "\" /S \"/LOG=" + log + "\" " + switches, startedIn, temp);
            const std::string expected = inRoot(c.expected);
            const std::string logFile = log.size() > 2 && log[1] == ':' && log[2] == '\\' ? log
                                        : startedIn + "\\" + (log.size() > 1 && log[1] == ':' ? log.substr(2) : log);
            TS_CHECK_EQ(static_cast<long long>(code), 0LL);
            TS_CHECK_EQ(ReadBytes(expected), std::string("look-alike"));
            TS_CHECK_EQ(LogBody(ReadBytes(logFile)), "written\t" + expected + "\r\nexit code\t0\r\n");
            if (!c.lookAlike.empty()) TS_CHECK(!ExistsUtf8(c.lookAlike));
            // Nothing else anywhere below the case's folder (a look-alike of a name would be).
            std::vector<std::string> files;
            for (const std::string& file : {expected, logFile, packageIn.empty() ? "" : packageIn + "\\setup.exe"})
                if (!file.empty()) files.push_back(file.substr(root.size() + 1));
            TS_CHECK_EQ(Join(FilesBelowUtf8(root)), Join(Sorted(files)));
        });
    }
}

// A plain package whose name is no text of the system's code page (Windows-1252 bytes under
// 932, where 0xE9 begins a two-byte character that a blank cannot end) is refused, never
// written under whatever the code page would make of it; the other files are written.
TS_SCENARIO(unrepresentable) {  // code pages: 932
    CheckCodePage();
    PackageMaker maker;
    maker.Settings(PackageSettings{}).File({"Caf\xE9 Men\xFC.txt", "cafe"}).File({"plain.txt", "plain"});
    const std::string package = maker.Save(context, "unrepresentable.exe");
    const std::string dest = "C:\\unrepresentable-dest", logFile = "C:\\unrepresentable-log.txt";
    const DWORD code = RunToEnd("\"" + package + "\" /S /LOG=" + logFile + " /D=" + dest);
    TS_CHECK_EQ(static_cast<long long>(code), 3LL);
    TS_CHECK_EQ(Join(FilesBelowUtf8(dest)), std::string("plain.txt"));
    const std::string log = ReadBytes(logFile);
    TS_CHECK(log.find("\tits name cannot be represented on this system\r\n") != std::string::npos);
    TS_CHECK(log.find("written\t" + dest + "\\plain.txt\r\n") != std::string::npos);
}
