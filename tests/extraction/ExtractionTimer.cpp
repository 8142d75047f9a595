// Times the extraction run of a package from outside, for bench/extraction-run.sh and
// bench/nsis-peer.sh:
//   extraction_timer run PACKAGE           start it, press Extract, wait for the end
//   extraction_timer copy FROM TO          a plain copy of a file, for comparison
//   extraction_timer window PROGRAM TITLE  start any program, wait for its first visible
//                                          top-level window whose caption starts with TITLE,
//                                          then end the program
// Prints "name=milliseconds" lines.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kExtractId = 1004;  // the main window's Extract button

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindMain(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (processId != search->processId || !IsWindowVisible(window) || std::string(className) != "TsWindow")
        return TRUE;
    search->found = window;
    return FALSE;
}

int Run(const char* package) {
    std::string commandLine = std::string("\"") + package + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    double start = Now();
    if (!CreateProcessA(package, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::fprintf(stderr, "cannot start %s\n", package), 1;
    Search search = {process.dwProcessId, nullptr};
    while (!search.found) {
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0)
            return std::fprintf(stderr, "the program ended before showing its window\n"), 1;
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&search));
    }
    double shown = Now();
    HWND extract = GetDlgItem(search.found, kExtractId);
    if (!extract) {
        // The button sits in a panel: look for it at any depth.
        struct Child {
            static BOOL CALLBACK Find(HWND window, LPARAM parameter) {
                if (GetDlgCtrlID(window) != kExtractId) return TRUE;
                *reinterpret_cast<HWND*>(parameter) = window;
                return FALSE;
            }
        };
        EnumChildWindows(search.found, Child::Find, reinterpret_cast<LPARAM>(&extract));
    }
    PostMessageA(extract, BM_CLICK, 0, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    double ended = Now();
    std::printf("startup_ms=%.0f\nextract_ms=%.0f\n", shown - start, ended - shown);
    return 0;
}

struct Captioned {
    DWORD processId;
    std::string title;
    bool found;
};

BOOL CALLBACK FindCaptioned(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Captioned*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (std::string(caption).rfind(search->title, 0) != 0) return TRUE;
    search->found = true;
    return FALSE;
}

// The caption tells a program's main window from a window it shows while it starts (a
// progress box of its own integrity check, say).
int Window(const char* program, const char* title) {
    std::string commandLine = std::string("\"") + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    double start = Now();
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::fprintf(stderr, "cannot start %s\n", program), 1;
    Captioned search = {process.dwProcessId, title, false};
    while (!search.found) {
        if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0)
            return std::fprintf(stderr, "the program ended before showing its window\n"), 1;
        EnumWindows(FindCaptioned, reinterpret_cast<LPARAM>(&search));
    }
    double shown = Now();
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("window_ms=%.0f\n", shown - start);
    return 0;
}

int Copy(const char* from, const char* to) {
    double start = Now();
    if (!CopyFileA(from, to, FALSE)) return std::fprintf(stderr, "copy failed\n"), 1;
    std::printf("copy_ms=%.0f\n", Now() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "run") return Run(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "copy") return Copy(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "window") return Window(argv[2], argv[3]);
    std::fprintf(stderr, "usage: extraction_timer run PACKAGE | copy FROM TO | window PROGRAM TITLE\n");
    return 2;
}
