// Plays the start-up relaunch protocol through with real processes under Wine: the
// handshake that replaces a program's file, the "deltemp" parameter, the relay copy's name in
// other letter cases, read-only files, and the relocation from a read-only medium.
//
// Usage: relaunch_driver RUNTIME.exe [SCENARIO...]  (all scenarios when none is named)
// The relocation scenario needs E:\pack\setup.exe on a medium that refuses writes, made by
// run-relaunch.sh; without it the scenario is skipped. Exit code 1 when a check fails.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/PackageWriter.h"

namespace {

constexpr DWORD kPatience = 30000;  // how long the programs may take to get somewhere
constexpr DWORD kPoll = 50;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Skipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Check(bool condition, const std::string& what) {
    if (!condition) throw Failure(what);
}

void WaitUntil(const std::function<bool()>& condition, const std::string& what) {
    for (DWORD waited = 0; !condition(); waited += kPoll) {
        if (waited >= kPatience) throw Failure("gave up waiting: " + what);
        Sleep(kPoll);
    }
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// ---- files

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

std::string Text(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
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

std::string runtime;

std::string Package(const std::string& marker) {
    PackageWriter writer = PackageWriter::FromRuntimeFile(runtime);
    writer.AddSection("<root>\\" + marker + ".txt", marker);
    return writer.Bytes();
}

std::string Unbranded() { return ReadFile(runtime); }
constexpr DWORD kNotBrandedExit = 4;  // the damaged-package code

// ---- scenarios

void Handshake() {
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

void DeltempParameter() {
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

void RelayNameInOtherCase() {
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

void ReadOnlyBitCleared() {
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

void RelocationFromReadOnlyMedium() {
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

struct Scenario {
    const char* name;
    void (*run)();
    const char* folder;  // whatever runs from here is ended afterwards
} scenarios[] = {
    {"handshake", Handshake, "C:\\relaunch\\handshake\\"},
    {"deltemp", DeltempParameter, "C:\\relaunch\\deltemp\\"},
    {"relaycase", RelayNameInOtherCase, "C:\\relaunch\\relaycase\\"},
    {"readonly", ReadOnlyBitCleared, "C:\\relaunch\\readonly\\"},
    {"relocation", RelocationFromReadOnlyMedium, "C:\\setup.exe\\"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: relaunch_driver RUNTIME.exe [SCENARIO...]\n");
        return 2;
    }
    runtime = argv[1];
    int failures = 0;
    for (const Scenario& scenario : scenarios) {
        bool chosen = argc == 2;
        for (int i = 2; i < argc; ++i) chosen = chosen || scenario.name == std::string(argv[i]);
        if (!chosen) continue;
        try {
            scenario.run();
            std::printf("PASS %s\n", scenario.name);
        } catch (const Skipped& skipped) {
            std::printf("SKIP %s: %s\n", scenario.name, skipped.what());
        } catch (const std::exception& error) {
            std::printf("FAIL %s: %s\n", scenario.name, error.what());
            ++failures;
        }
        EndEverythingIn(scenario.folder);
        if (std::string(scenario.name) == "relocation") EndEverythingIn("E:\\pack\\");
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
