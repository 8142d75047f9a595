// The main of every driver program: DRIVER SCENARIO PROGRAM OUTDIR runs one scenario.
#include <cstdio>
#include <map>

#include "tests/driver/Scenario.h"

namespace driver {
namespace {

std::map<std::string, ScenarioFunction>& Scenarios() {
    static std::map<std::string, ScenarioFunction> scenarios;
    return scenarios;
}

Context* current = nullptr;

std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string SelfFolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1);
}

// What the program under test opens through the shell is written to a file by the
// recorder beside the driver instead of reaching a browser.
void RegisterRecorder(const std::string& recorder) {
    std::string command = "\"" + recorder + "\" \"%1\"";
    for (const char* scheme : {"http", "https"}) {
        HKEY key;
        std::string path = std::string(scheme) + "\\shell\\open\\command";
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
            RegCloseKey(key);
        }
    }
}

}  // namespace

ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioFunction function) {
    Scenarios()[name] = function;
}

const Context& CurrentContext() { return *current; }

// A driver that crashes would otherwise end with no line at all (the system's own report is
// switched off for the tests): say where, so that a failure that comes once can be traced.
const char* runningScenario = "";

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* crash) {
    std::printf("CRASH %s: exception 0x%08lx at %p\n", runningScenario,
                static_cast<unsigned long>(crash->ExceptionRecord->ExceptionCode),
                crash->ExceptionRecord->ExceptionAddress);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace driver

int main(int argc, char** argv) {
    using namespace driver;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(ReportCrash);
    if (argc < 4 || !Scenarios().count(argv[1])) {
        std::fprintf(stderr, "usage: %s SCENARIO PROGRAM OUTDIR\nscenarios:", argv[0]);
        for (const auto& entry : Scenarios()) std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::string name = argv[1];
    Context context;
    context.runtime = WindowsPath(argv[2]);
    context.outDir = WindowsPath(argv[3]);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    context.workDir = std::string(temp) + "tsgui";  // scenarios leave this folder out of their temp listings
    CreateDirectoryA(context.workDir.c_str(), nullptr);
    context.recorderLog = context.workDir + "\\opened.txt";
    DeleteFileA(context.recorderLog.c_str());
    SetEnvironmentVariableA("TS_RECORDER_LOG", context.recorderLog.c_str());
    RegisterRecorder(SelfFolder() + "UrlRecorder.exe");
    current = &context;
    runningScenario = argv[1];
    try {
        Scenarios()[name](context);
    } catch (const Skipped& skipped) {
        std::printf("SKIP %s: %s\n", name.c_str(), skipped.what());
        return 77;
    } catch (const std::exception& error) {
        std::printf("FAIL %s: %s\n%s", name.c_str(), error.what(), NotedFailures().c_str());
        return 1;
    }
    if (!NotedFailures().empty()) {
        std::printf("FAIL %s:\n%s", name.c_str(), NotedFailures().c_str());
        return 1;
    }
    std::printf("PASS %s\n", name.c_str());
    return 0;
}
