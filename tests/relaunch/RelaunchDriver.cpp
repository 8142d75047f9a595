// Plays the start-up relaunch protocol through with real processes under Wine: the
// handshake that replaces a program's file, the "deltemp" parameter, the relay copy's name in
// other letter cases, read-only files, and the relocation from a read-only medium.
//
// Usage: relaunch_driver SCENARIO RUNTIME.exe OUTDIR (the common driver's main).
// The relocation scenario needs E:\pack\setup.exe on a medium that refuses writes, made by
// run-relaunch.sh; without it the scenario is skipped.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"
#include "tests/driver/Program.h"
#include "tests/driver/Scenario.h"

namespace {

using driver::Check;
using driver::kPatience;
using driver::Skipped;
using driver::WaitUntil;

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// ---- files

// A run log without its first line, which names the package and the time of the run.
std::string LogBody(const std::string& log) {
    if (log.rfind("package\t", 0) != 0) return log;
    const size_t end = log.find("\r\n");
    return end == std::string::npos ? std::string() : log.substr(end + 2);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good(), "cannot write " + path);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ReadOnly(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// A clean folder of its own for each scenario.
std::string Folder(const std::string& name) {
    CreateDirectoryA("C:\\relaunch", nullptr);
    std::string folder = "C:\\relaunch\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

// ---- processes and windows

// Running processes whose file is path (or, with prefix, lies below path).
std::vector<DWORD> ProcessesOf(const std::string& path, bool prefix = false) {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (!process) continue;
        char image[MAX_PATH] = {};
        DWORD size = sizeof image;
        // A process that has ended stays listed while someone holds a handle to it.
        bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (running && QueryFullProcessImageNameA(process, 0, image, &size) &&
            (prefix ? Upper(image).rfind(Upper(path), 0) == 0 : Upper(image) == Upper(path)))
            found.push_back(entry.th32ProcessID);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

bool Running(const std::string& path) { return !ProcessesOf(path).empty(); }

// A visible top-level window of a process running from path, of this class.
HWND WindowOf(const std::string& path, const char* className) {
    struct Search {
        std::vector<DWORD> processes;
        const char* className;
        HWND found;
    } search = {ProcessesOf(path), className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            for (DWORD p : s->processes)
                if (p == process && IsWindowVisible(window) && std::string(name) == s->className) {
                    s->found = window;
                    return FALSE;
                }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const std::string& path, const char* className) {
    HWND window = nullptr;
    WaitUntil([&] { return (window = WindowOf(path, className)) != nullptr; },
              std::string(className) + " window of " + path);
    return window;
}

// In UTF-8, as every driver reads texts.
std::string Text(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return driver::Utf8(text);
}

// The text of a message box, then OK.
std::string AnswerBox(HWND box) {
    std::string text = Text(GetDlgItem(box, 0xFFFF));
    std::string caption = Text(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return caption + ": " + text;
}

constexpr const char* kMainWindow = "TsWindow";
constexpr const char* kMessageBox = "#32770";
const std::string kNotBranded =
    "Warning: This is not a branded executable! You must use Trovesmith to build a valid executable!";

void CloseProgram(const std::string& path) {
    HWND window = WaitForWindow(path, kMainWindow);
    Check(WindowOf(path, kMessageBox) == nullptr, "no warning from " + path);
    PostMessageA(window, WM_CLOSE, 0, 0);
    WaitUntil([&] { return !Running(path); }, path + " to end");
}

void EndEverythingIn(const std::string& folder) {
    for (DWORD id : ProcessesOf(folder, true)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process) continue;
        TerminateProcess(process, 99);
        WaitForSingleObject(process, kPatience);
        CloseHandle(process);
    }
}

// Whatever runs from the folders is ended when the scenario is over, passed or not.
class TEndsEverythingIn {
public:
    explicit TEndsEverythingIn(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    ~TEndsEverythingIn() {
        for (const std::string& folder : folders_) EndEverythingIn(folder);
    }
    TEndsEverythingIn(const TEndsEverythingIn&) = delete;
    TEndsEverythingIn& operator=(const TEndsEverythingIn&) = delete;

private:
    std::vector<std::string> folders_;
};

// A program started by the tests. Programs that the program under test starts through the
// shell are followed by their file instead.
class TStarted {
public:
    TStarted(const std::string& path, const std::string& parameters = "") : path_(path) {
        std::string commandLine = "\"" + path + "\"" + (parameters.empty() ? "" : " " + parameters);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        Check(CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info) != FALSE,
              "cannot start " + path);
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
    ~TStarted() { CloseHandle(process_); }
    TStarted(const TStarted&) = delete;
    TStarted& operator=(const TStarted&) = delete;

    // Waits for the end; a crash on the way out shows as another exit code than the one
    // expected (a file that is not a branded package ends with the damaged-package code).
    void CheckEndedCleanly(DWORD expected = 0) {
        Check(WaitForSingleObject(process_, kPatience) == WAIT_OBJECT_0, path_ + " ends");
        DWORD code = 1;
        GetExitCodeProcess(process_, &code);
        char text[16];
        std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(code));
        Check(code == expected, path_ + " ended with exit code 0x" + text);
    }

private:
    std::string path_;
    HANDLE process_ = nullptr;
};

// ---- packages

std::string Package(const std::string& marker) {
    PackageWriter writer = PackageWriter::FromRuntimeFile(driver::CurrentContext().runtime);
    writer.AddSection("<root>\\" + marker + ".txt", marker);
    return writer.Bytes();
}

std::string Unbranded() { return ReadFile(driver::CurrentContext().runtime); }
constexpr DWORD kNotBrandedExit = 4;  // the damaged-package code
constexpr DWORD kFilesNotWrittenExit = 3;

}  // namespace

// ---- scenarios

TS_SCENARIO(handshake) {
    TEndsEverythingIn cleanup({"C:\\relaunch\\handshake\\"});
    const std::string folder = Folder("handshake");
    const std::string program = folder + "setup.exe", relay = folder + "temp0a0.exe";
    const std::string oldImage = Package("old"), newImage = Package("new");
    WriteFile(program, oldImage);
    TStarted first(program);
    WaitForWindow(program, kMainWindow);

    WriteFile(relay, newImage);
    TStarted relayProcess(relay, "\"" + program + "\"");
    Sleep(1000);  // room for a relay that does not wait
    Check(Running(relay), "the relay waits while the program runs");
    Check(ReadFile(program) == oldImage, "the running program's file is left alone");

    // The relay restarts the program from the same file as soon as the first one has ended,
    // so follow the first process itself: a wait for "no process of that file" can miss the
    // moment between the two.
    Check(WindowOf(program, kMessageBox) == nullptr, "no warning from " + program);
    PostMessageA(WaitForWindow(program, kMainWindow), WM_CLOSE, 0, 0);
    first.CheckEndedCleanly();
    WaitUntil([&] { return !Exists(relay); }, "the restarted program to delete the relay copy");
    Check(ReadFile(program) == newImage, "the program's file holds the relay's image byte for byte");
    relayProcess.CheckEndedCleanly();
    CloseProgram(program);
}

TS_SCENARIO(deltemp) {
    TEndsEverythingIn cleanup({"C:\\relaunch\\deltemp\\"});
    struct Case {
        const char* parameter;
        bool relayThere;
        bool relayGone;
    } cases[] = {
        {"deltemp", true, true},
        {"DELTEMP", true, false},
        {"deltemp", false, true},  // nothing to delete: no wait at all
    };
    const std::string folder = Folder("deltemp");
    const std::string program = folder + "setup.exe", relay = folder + "temp0a0.exe";
    WriteFile(program, Package("program"));
    for (const Case& c : cases) {
        std::string row = std::string(c.parameter) + (c.relayThere ? " with" : " without") + " a relay copy: ";
        if (c.relayThere) WriteFile(relay, "left over");
        TStarted started(program, c.parameter);
        WaitForWindow(program, kMainWindow);
        Check(Exists(relay) == !c.relayGone, row + (c.relayGone ? "relay copy deleted" : "relay copy kept"));
        CloseProgram(program);
        started.CheckEndedCleanly();
        DeleteFileA(relay.c_str());
    }
}

TS_SCENARIO(relaycase) {
    TEndsEverythingIn cleanup({"C:\\relaunch\\relaycase\\"});
    const std::string folder = Folder("relaycase");
    const std::string program = folder + "setup.exe", relay = folder + "Temp0A0.exe";
    const std::string newImage = Package("new");
    WriteFile(program, Package("old"));
    WriteFile(relay, newImage);
    TStarted relayProcess(relay, "\"" + program + "\"");
    WaitUntil([&] { return !Exists(relay); }, "the restarted program to delete the relay copy");
    relayProcess.CheckEndedCleanly();
    Check(ReadFile(program) == newImage, "the program's file holds the relay's image");
    CloseProgram(program);
}

TS_SCENARIO(readonly) {
    TEndsEverythingIn cleanup({"C:\\relaunch\\readonly\\"});
    struct Case {
        const char* name;
        bool branded;
    } cases[] = {{"plain.exe", false}, {"branded.exe", true}};
    const std::string folder = Folder("readonly");
    for (const Case& c : cases) {
        const std::string program = folder + c.name;
        WriteFile(program, c.branded ? Package("branded") : Unbranded());
        SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY);
        Check(ReadOnly(program), std::string(c.name) + " made read-only");
        TStarted started(program);
        if (c.branded) {
            // A branded package goes straight on, as it is.
            CloseProgram(program);
            Check(ReadOnly(program), "the branded package is still read-only");
        } else {
            // Package loading runs: the file is writable now and nothing was copied.
            Check(AnswerBox(WaitForWindow(program, kMessageBox)) == kNotBranded, "package loading reached");
            Check(!ReadOnly(program), "no longer read-only");
        }
        started.CheckEndedCleanly(c.branded ? 0 : kNotBrandedExit);
        Check(!Exists(std::string("C:\\") + c.name), std::string("no copy of ") + c.name + " on C:");
    }
}

TS_SCENARIO(relocation) {
    TEndsEverythingIn cleanup({"C:\\setup.exe\\", "E:\\pack\\"});
    const std::string medium = "E:\\pack\\setup.exe", copy = "C:\\setup.exe\\setup.exe";
    if (!Exists(medium)) throw Skipped("no read-only medium at E:");
    Check(GetDriveTypeA("E:\\") == DRIVE_CDROM, "E: is a CD-ROM drive");
    Check(ReadOnly(medium), "the file on the medium is read-only");
    Check(!SetFileAttributesA(medium.c_str(), FILE_ATTRIBUTE_NORMAL), "the medium refuses attribute changes");

    // First start: the image is copied to the Windows drive and started there; the original ends.
    TStarted first(medium);
    first.CheckEndedCleanly(kNotBrandedExit);
    Check(ReadFile(copy) == ReadFile(medium), "the copy is byte for byte the program");
    Check(AnswerBox(WaitForWindow(copy, kMessageBox)) == kNotBranded, "the copy runs and loads its package");
    WaitUntil([&] { return !Running(copy); }, "the copy to end");
    Check(ReadOnly(medium), "the medium's file is still read-only");

    // Second start: the copy is there already and is started as it stands, not written again.
    const std::string standIn = Package("already there");
    WriteFile(copy, standIn);
    TStarted second(medium);
    second.CheckEndedCleanly(kNotBrandedExit);
    WaitForWindow(copy, kMainWindow);
    Check(ReadFile(copy) == standIn, "the copy was not written again");
    CloseProgram(copy);
}

// A silent start from the medium stays silent through the relocation: the copy runs with the
// same switches, and the first process waits for it and ends with the copy's exit code.
TS_SCENARIO(silent_relocation) {
    TEndsEverythingIn cleanup({"C:\\setup.exe\\", "E:\\pack\\"});
    const std::string medium = "E:\\pack\\setup.exe", copy = "C:\\setup.exe\\setup.exe";
    if (!Exists(medium)) throw Skipped("no read-only medium at E:");
    const std::string folder = Folder("silent"), log = folder + "setup.log", dest = folder + "dest dir";
    const std::string switches = "/S /LOG=" + log + " /D=" + dest;
    // What stands at the copy's place: nothing (the medium's file is copied), a package, or a
    // folder (the copy cannot be written: the run ends there, nothing written, and says so).
    enum class Standing { Nothing, Package, Folder };
    struct Case {
        const char* name;
        Standing standing;
        DWORD code;
        std::string log;
    } cases[] = {
        {"copied", Standing::Nothing, kNotBrandedExit,
         "message\t" + kNotBranded.substr(std::string("Warning: ").size()) + "\r\nexit code\t4\r\n"},
        {"package", Standing::Package, 0, "written\t" + dest + "\\silent.txt\r\nexit code\t0\r\n"},
        {"unwritable", Standing::Folder, kFilesNotWrittenExit,
         "message\tCannot create file \"" + copy + "\". Access denied\r\nexit code\t3\r\n"},
    };
    for (const Case& c : cases) {
        SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(copy.c_str());
        RemoveDirectoryA(copy.c_str());
        if (c.standing == Standing::Folder) CreateDirectoryA(copy.c_str(), nullptr);
        if (c.standing == Standing::Package) {
            PackageWriter writer = PackageWriter::FromRuntimeFile(driver::CurrentContext().runtime);
            ArchiveWriter archive;
            ArchiveMemberSource member;
            member.name = "silent.txt";
            member.data = "silent";
            archive.Add(member);
            writer.AddSection("<root>\\silent.txt", archive.Bytes());
            WriteFile(copy, writer.Bytes());
        }
        DeleteFileA(log.c_str());
        TStarted first(medium, switches);
        // No window of either process, from the start to the end of the first.
        std::string seen;
        for (DWORD waited = 0; Running(medium) && waited < kPatience; waited += 5) {
            for (const std::string& path : {medium, copy})
                for (const char* className : {kMainWindow, kMessageBox})
                    if (WindowOf(path, className)) seen += " " + path + " " + className;
            Sleep(5);
        }
        Check(LogBody(ReadFile(log)) == c.log, std::string(c.name) + ": the log reads " + ReadFile(log));
        first.CheckEndedCleanly(c.code);
        Check(seen.empty(), std::string(c.name) + ": windows seen:" + seen);
        Check(!Running(copy), std::string(c.name) + ": the copy ended before the first process");
    }
    RemoveDirectoryA(copy.c_str());
    Check(ReadFile(dest + "\\silent.txt") == "silent", "the package's file is written");
}

