/*
 * Builds packages for the extraction tests, drives the program made from them as a user would, and
 * reads back what it left on disk. PackageMaker's calls turn their input into single archives or
 * blocks and gather them as named sections; nothing is written until Save joins them to the
 * runtime. The window helpers work on another process: they poll for a window by process, class
 * and caption, send it messages, and borrow memory in that process where a message needs a buffer.
 * The file helpers list, read and clear folders, so that a test can compare results as plain text.
 * Helpers that can't go on mostly throw gui::Failure, which ends the scenario with a reason.
 */
#include "tests/extraction/ExtractionDriver.h"

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "builder/BlockWriter.h"
#include "builder/PackageBuilder.h"
#include "builder/PackageWriter.h"
#include "builder/RuntimeFace.h"
#include "payload/ExeMod.h"
#include "tests/driver/RemoteTree.h"

namespace extraction_test {
namespace {

// Both are in milliseconds: a wait gives up after 30000 / 50 = 600 polls. Only the sleeps are
// counted, so a slow search makes the real wait longer.
constexpr DWORD kPatience = 30000;
constexpr DWORD kPoll = 50;

// Carries the wanted values into the enumeration callback and the window out of it; found stays
// null when nothing matches.
struct CaptionSearch {
    DWORD processId;
    std::string caption;
    std::string className;
    HWND found;
};

// Returning TRUE goes on to the next top-level window, FALSE ends the enumeration at the first
// match. Hidden windows are passed over, so a dialog that was created but not yet shown doesn't
// count.
BOOL CALLBACK FindCaption(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<CaptionSearch*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    // The class is compared first, so text is read only from windows of the wanted class.
    if (search->className != className || gui::Text(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindByCaption(gui::TProgram& program, const std::string& caption, const std::string& className) {
    CaptionSearch search = {program.ProcessId(), caption, className, nullptr};
    // EnumWindows also returns FALSE when the callback stops it on a match, so the outcome is
    // taken from found and not from the return value.
    EnumWindows(FindCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Holds the program's process open for as long as its memory is used. The constructor throws when
// it gets no handle, so Get never returns null.
class ProcessHandle {
public:
    explicit ProcessHandle(DWORD id) : handle_(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id)) {
        if (!handle_) throw gui::Failure("cannot open the program's process");
    }
    ~ProcessHandle() { CloseHandle(handle_); }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// One step down the tree: the child of parent found for part. The failure lists the children that
// are there, which shows whether the name or the level was wrong.
HTREEITEM OpenTo(HANDLE process, HWND tree, HTREEITEM parent, const std::string& part) {
    if (HTREEITEM item = FindTreeChild(process, tree, parent, part)) return item;
    throw gui::Failure("no folder \"" + part + "\" in the destination tree, which shows " +
                       TreeChildrenText(process, tree, parent) + " there");
}

struct ClassSearch {
    std::string className;
    HWND found;
};

// EnumChildWindows visits nested children as well, so the control may lie inside a panel; the
// first one of the class wins.
BOOL CALLBACK FindClass(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ClassSearch*>(parameter);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (search->className != name) return TRUE;
    search->found = window;
    return FALSE;
}

HWND ChildOfClass(HWND top, const std::string& className) {
    ClassSearch search = {className, nullptr};
    EnumChildWindows(top, FindClass, reinterpret_cast<LPARAM>(&search));
    if (!search.found) throw gui::Failure("no " + className + " in the dialog");
    return search.found;
}

// Keeps the trailing backslash, so callers append a file name directly: C:\t\a.exe gives C:\t\.
std::string SelfFolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1);
}

// Creates the key, with any missing parents, and sets its unnamed value, the one the shell reads
// for an extension's class or a verb's command.
void SetDefault(const std::string& keyPath, const std::string& value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw gui::Failure("cannot write HKCR\\" + keyPath);
    // A null value name means the default value. The size counts the terminating zero, as REG_SZ
    // data should.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

}  // namespace

// ---- packages

std::string MemberArchive(const PackageFile& file) {
    // Without a name of its own the member takes the last part of the path: docs\a.txt gives
    // a.txt. With no backslash, npos + 1 wraps to 0 and the whole path is taken.
    ArchiveMemberSource member;
    member.name = file.memberName.empty() ? file.path.substr(file.path.find_last_of('\\') + 1) : file.memberName;
    member.data = file.data;
    member.method = file.method;
    member.fileDate = file.fileDate;
    member.attributes = file.attributes;
    return SingleMemberArchive(member);
}

PackageMaker& PackageMaker::Settings(const PackageSettings& settings) {
    ArchiveMemberSource info;
    info.name = kInfoMemberName;
    info.data = InfoText(settings);
    return Raw("INFO.PAK", SingleMemberArchive(info));
}

PackageMaker& PackageMaker::Passwords(const std::string& package,
                                      const std::vector<std::pair<std::string, std::string>>& files) {
    ArchiveMemberSource passwords;
    passwords.name = kPasswordMemberName;
    passwords.data = PasswordText(package, files);
    return Raw("PASSWORD.PAK", SingleMemberArchive(passwords));
}

PackageMaker& PackageMaker::Shortcuts(const std::vector<ShortcutRecord>& records) {
    ArchiveMemberSource list;
    list.name = kShortcutMemberName;
    list.data = ShortcutText(records);
    return Raw("SHORTCUT.PAK", SingleMemberArchive(list));
}

// The section carries the full path and the member only the name: docs\a.txt becomes section
// <root>\docs\a.txt holding member a.txt.
PackageMaker& PackageMaker::File(const PackageFile& file) { return Raw("<root>\\" + file.path, MemberArchive(file)); }

// Packs several files into one section, each member named by its full <root> path since the
// section name can't tell them apart. With damage given, files must not be empty, because the
// changed stream is put into the first member.
PackageMaker& PackageMaker::Block(const std::string& name, const std::vector<PackageFile>& files,
                                  const std::function<void(std::string& stream)>& damage) {
    std::vector<ArchiveMemberSource> members;
    for (const PackageFile& file : files)
        members.push_back({"<root>\\" + file.path, file.data, file.fileDate, file.attributes, file.method, 0, 0});
    ArchiveWriter writer = BlockWriter(members);
    if (damage) {
        std::string stream;
        // Taking each member's bytes also empties it, so after the loop the joined stream is the
        // only copy and no byte is stored twice.
        for (EncodedMember& member : writer.Members()) stream += std::exchange(member.stored, "");
        damage(stream);
        writer.Members().front().stored = stream;
        // The stored sizes must follow the move: the first member now claims the whole stream, the
        // others 0. Other header fields stay as the writer made them, so a test damages the data
        // and not the layout.
        for (EncodedMember& member : writer.Members()) member.header.storedSize = static_cast<int32_t>(member.stored.size());
    }
    return Raw(name, writer.Bytes());
}

PackageMaker& PackageMaker::Install(const TInstallSettings& settings) {
    ArchiveMemberSource member;
    member.name = kInstallMemberName;
    member.data = InstallSettingsText(settings);
    return Raw("INSTALL.PAK", SingleMemberArchive(member));
}

PackageMaker& PackageMaker::Licence(const std::string& licence) {
    ArchiveMemberSource member;
    // rfind from position 0 can match only at the very start, so this is a prefix test; the
    // member's extension records which kind of text it holds.
    member.name = licence.rfind("{\\rtf", 0) == 0 ? "licence.rtf" : "licence.txt";
    member.data = licence;
    return Raw("LICENCE.PAK", SingleMemberArchive(member));
}

// Only remembered here; Save puts it into the runtime. One non-empty value is enough for that.
PackageMaker& PackageMaker::Product(const std::string& name, const std::string& version) {
    productName_ = name;
    productVersion_ = version;
    return *this;
}

// The other section-adding calls end here. Sections keep the order of the calls, and a repeated
// name is not caught at this point, which lets a test build odd packages.
PackageMaker& PackageMaker::Raw(const std::string& name, const std::string& archive) {
    sections_.emplace_back(name, archive);
    return *this;
}

// A second call replaces the first, and empty bytes mean no tail.
PackageMaker& PackageMaker::Tail(const std::string& bytes) {
    tail_ = bytes;
    return *this;
}

// Changes nothing in the maker, so one maker can save several packages, or be extended between
// saves.
std::string PackageMaker::Save(const gui::Context& context, const std::string& fileName) const {
    PackageWriter writer = PackageWriter::FromRuntimeFile(context.runtime);
    if (!productName_.empty() || !productVersion_.empty()) {
        RuntimeFace face;
        face.version.productName = productName_;
        face.version.productVersion = productVersion_;
        // Replaces the whole writer, so it has to happen before sections are added; any added
        // earlier would be lost.
        writer = PackageWriter(DressRuntime(ReadWholeFile(context.runtime), face));
    }
    for (const auto& [name, archive] : sections_) writer.AddSection(name, archive);
    std::string path = context.workDir + "\\" + fileName;
    if (tail_.empty()) {
        writer.SaveToFile(path);
    } else {
        // The tail goes after the finished package, outside what the writer laid out.
        WriteFileText(path, writer.Bytes() + tail_);
    }
    return path;
}

// ---- windows

HWND WaitForCaption(gui::TProgram& program, const std::string& caption, const std::string& className) {
    for (DWORD waited = 0; waited < kPatience; waited += kPoll) {
        // Looks before asking whether the program still runs, so an ended program is reported at
        // once instead of after the full wait.
        if (HWND found = FindByCaption(program, caption, className)) {
            gui::Settle(found);
            return found;
        }
        if (!program.Running()) throw gui::Failure("the program ended before showing \"" + caption + "\"");
        Sleep(kPoll);
    }
    throw gui::Failure("no window \"" + caption + "\" appeared");
}

// Looks once, without waiting, so it suits checks that a window is absent.
bool HasCaption(gui::TProgram& program, const std::string& caption, const std::string& className) {
    return FindByCaption(program, caption, className) != nullptr;
}

gui::TMessageBox AnswerNextMessageBox(gui::TProgram& program) {
    HWND box = program.WaitForMessageBox();
    gui::TMessageBox answer = gui::AnswerMessageBox(box);
    // Waits for the answered box to go, so that the next call doesn't find the same box again when
    // a second one follows.
    for (DWORD waited = 0; waited < kPatience && IsWindow(box) && IsWindowVisible(box); waited += kPoll) Sleep(kPoll);
    return answer;
}

int ProgressPosition(HWND bar) {
    // Stays 0 if the bar gives no answer in time, so 0 can also mean that the position is unknown.
    DWORD_PTR position = 0;
    SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, kPatience, &position);
    return static_cast<int>(position);
}

// The peak in bytes, or 0 when the process can't be opened or queried; a test should not take 0
// for a measurement.
uint64_t PeakWorkingSet(gui::TProgram& program) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, program.ProcessId());
    if (!process) return 0;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    const bool known = K32GetProcessMemoryInfo(process, &counters, sizeof counters);
    CloseHandle(process);
    return known ? counters.PeakWorkingSetSize : 0;
}

void TypeAndPress(HWND edit, const std::string& text, HWND button) {
    DWORD_PTR ignored;
    // WM_SETTEXT replaces the whole text, and Windows carries the string into the other process
    // itself, so no remote memory is needed.
    SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, kPatience,
                        &ignored);
    gui::Click(button);
}

// Posted, not sent: it returns before the window has closed, so the caller must wait for that
// itself.
void Close(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

// The folder is given below C:\, without the drive: Games\Demo opens My Computer, (C:), Games and
// then Demo. An empty folder chooses the drive itself.
void ChooseFolder(gui::TProgram& program, HWND dialog, const std::string& folder) {
    ProcessHandle process(program.ProcessId());
    HWND tree = ChildOfClass(dialog, "SysTreeView32");
    auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM item = OpenTo(process.Get(), tree, root, "My Computer");
    item = OpenTo(process.Get(), tree, item, "(C:)");
    size_t start = 0;
    while (start < folder.size()) {
        // For Games\Demo the first part is 0 to 5, the next starts at 6 and runs to the end. A
        // trailing backslash adds no empty part, as start then equals the size.
        size_t end = folder.find('\\', start);
        if (end == std::string::npos) end = folder.size();
        item = OpenTo(process.Get(), tree, item, folder.substr(start, end - start));
        start = end + 1;
    }
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // The dialog must take in the new selection before its OK button is looked at, or the button
    // could still show the state of the previous one.
    gui::Settle(dialog);
    HWND ok = gui::Child(dialog, kDestinationOk);
    if (!IsWindowEnabled(ok)) throw gui::Failure("OK stays disabled on C:\\" + folder);
    gui::Click(ok);
}

// Gives each row as its first two columns joined by a bar, such as name|value.
std::vector<std::string> ContentsRows(gui::TProgram& program, HWND dialog) {
    ProcessHandle process(program.ProcessId());
    HWND list = gui::Child(dialog, kContents);
    std::vector<std::string> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string cells;
        for (int column = 0; column < 2; ++column) {
            // One block in the program's memory holds the query and, right behind it, the text
            // buffer, since the list can't follow pointers into this process. The query is written
            // in this process's layout, so both programs need the same pointer size.
            RemoteMemory memory(process.Get(), sizeof(LVITEMA) + MAX_PATH);
            LVITEMA query{};
            query.iSubItem = column;
            query.pszText = memory.At(sizeof query);
            query.cchTextMax = MAX_PATH;
            memory.Write(&query, sizeof query);
            SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(memory.At(0)));
            if (column) cells += "|";
            cells += memory.ReadText(sizeof query, MAX_PATH);
        }
        rows.push_back(cells);
    }
    return rows;
}

// ---- files

std::string ReadFileText(const std::string& path) {
    // Binary mode keeps CR LF pairs as they are, which the comparisons of logs and texts rely on.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw gui::Failure("missing file " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drops a leading line that starts with "package" and a tab, so expected logs needn't contain it.
// A log with nothing but that line, unended, gives an empty text.
std::string ReadLogBody(const std::string& path) {
    const std::string log = ReadFileText(path);
    if (log.rfind("package\t", 0) != 0) return log;
    const size_t end = log.find("\r\n");
    return end == std::string::npos ? std::string() : log.substr(end + 2);
}

void WriteFileText(const std::string& path, const std::string& text) {
    // Windows refuses to overwrite a read-only file, so the attributes are reset first; for a new
    // file this call fails and does no harm.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// True for folders as well as files.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A missing path gives INVALID_FILE_ATTRIBUTES, every bit set, so a test of a single bit would
// pass; check Exists first.
uint32_t Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// The last write in local time as a DOS stamp, date in the high word and time in the low. 2
// January 2020, 03:04:06 gives date 0x5022 and time 0x1883, so 0x50221883. Seconds count in steps
// of two.
uint32_t DosDate(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) throw gui::Failure("missing file " + path);
    FILETIME local;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    WORD date = 0, time = 0;
    FileTimeToDosDateTime(&local, &date, &time);
    return static_cast<uint32_t>(date) << 16 | time;
}

// Paths are relative to folder and sorted, so the result doesn't depend on the order the disk
// lists them in. Empty folders leave no trace, and a missing folder gives an empty list.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    // Folders still to visit, each empty or ending in a backslash, so a name can be appended as it
    // is.
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        std::string relative = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\" + relative + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                pending.push_back(relative + name + "\\");
            else
                files.push_back(relative + name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void RemoveTree(const std::string& folder) {
    for (const std::string& file : FilesBelow(folder)) {
        // DeleteFile fails on read-only files, which an extraction may have left.
        SetFileAttributesA((folder + "\\" + file).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((folder + "\\" + file).c_str());
    }
    // Folders deepest first.
    std::vector<std::string> folders;
    std::vector<std::string> pending = {folder};
    while (!pending.empty()) {
        std::string current = pending.back();
        pending.pop_back();
        folders.push_back(current);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((current + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            std::string name = found.cFileName;
            if (name != "." && name != ".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                pending.push_back(current + "\\" + name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Each folder was noted before its subfolders, so going backwards removes children first;
    // RemoveDirectory takes only empty folders.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryA(it->c_str());
}

std::string TempFolder() {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// The separator depends on the text so far, so empty items at the front vanish: "a" and "b" give
// "a, b", but "" and "a" give just "a".
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The extension must begin with its dot: .xyz is pointed at class TsTestxyzFile, whose open
// command runs the recorder. The quotes keep a path with spaces one argument.
void RegisterRecorderForExtension(const std::string& extension) {
    const std::string className = "TsTest" + extension.substr(1) + "File";
    SetDefault(extension, className);
    std::string command = "\"";
    command += SelfFolder() + "UrlRecorder.exe\" \"%1\"";
    SetDefault(className + "\\shell\\open\\command", command);
}

std::string SetupStandIn() { return ReadWholeFile(SelfFolder() + "SetupStandIn.exe"); }

// Each line of the note is one run. The note is deleted after reading, so the next call reports
// only later runs; no note means no runs.
std::vector<std::string> TakeStandInRuns() {
    const std::string note = "C:\\setup-stand-in.log";
    std::vector<std::string> runs;
    if (!Exists(note)) return runs;
    const std::string text = ReadFileText(note);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        // A last line without CR LF still counts, while a final CR LF adds no empty run.
        runs.push_back(text.substr(start, (end == std::string::npos ? text.size() : end) - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    DeleteFileA(note.c_str());
    return runs;
}

}  // namespace extraction_test
