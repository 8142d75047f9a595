// Runs the trovesmith program with a command line and collects its status and output.
#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/unit/TestFolder.h"

struct Result {
    int status;
    std::string out, err;
};

inline Result Trovesmith(const std::string& args) {
    const std::string command = std::string(TROVESMITH) + " " + args + " 2>stderr.txt";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadFile("stderr.txt");
    return r;
}
