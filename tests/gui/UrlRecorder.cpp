// Stands in for the web browser in the GUI tests: the shell's "open" of http and https
// addresses starts it, and it appends the address to the file TS_RECORDER_LOG names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* log = std::getenv("TS_RECORDER_LOG");
    if (!log || __argc < 2) return 1;
    FILE* file = std::fopen(log, "ab");
    if (!file) return 1;
    std::fprintf(file, "%s\n", __argv[1]);
    std::fclose(file);
    return 0;
}
