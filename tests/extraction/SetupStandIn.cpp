// Stands in for the setup program a package runs after extracting itself: it notes where it
// ran, with what, and from which folder (a line of C:\setup-stand-in.log), then ends as
// its parameters say: "exit N" with code N, "crash" by an access violation, "wait MS" after a
// pause; "write NAME" first writes a file NAME into its current folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    char self[MAX_PATH] = "", here[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, here);
    if (FILE* log = std::fopen("C:\\setup-stand-in.log", "ab")) {
        std::fprintf(log, "%s|%s|", self, here);
        for (int i = 1; i < argc; ++i) std::fprintf(log, "%s%s", i > 1 ? " " : "", argv[i]);
        std::fprintf(log, "\r\n");
        std::fclose(log);
    }
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (std::strcmp(argv[i], "crash") == 0) {
            // As a crashing program that nobody debugs: no box, no debugger, the exception code
            // as exit code.
            SetErrorMode(SEM_NOGPFAULTERRORBOX);
            SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        } else if (valued && std::strcmp(argv[i], "write") == 0) {
            if (FILE* file = std::fopen(argv[++i], "wb")) std::fclose(file);
        } else if (valued && std::strcmp(argv[i], "wait") == 0) {
            Sleep(static_cast<DWORD>(std::atoi(argv[++i])));
        } else if (valued && std::strcmp(argv[i], "exit") == 0) {
            code = std::atoi(argv[++i]);
        }
    }
    return code;
}
