// Stands in for the web browser in the GUI tests: the shell's "open" of http and https
// addresses starts it, and it appends the address to the file TS_RECORDER_LOG names.
// Each open is a process of its own, and two of them may reach the file in either order;
// the line starts with the process's creation time, so that the reader can put the opens
// back in the order the program asked for them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* log = std::getenv("TS_RECORDER_LOG");
    if (!log || __argc < 2) return 1;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 1;
    const unsigned long long when = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    FILE* file = std::fopen(log, "ab");
    if (!file) return 1;
    std::fprintf(file, "%020llu\t%s\n", when, __argv[1]);
    std::fclose(file);
    return 0;
}
