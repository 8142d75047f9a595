/*
 * Splits a run-after command into program, parameters and folder, and words byte counts for
 * messages.
 */
#include "extraction/SetupCommand.h"

#include "paths/Dirs.h"

std::string TSetupCommand::Text() const {
    return "\"" + Program + "\"" + (Parameters.empty() ? "" : " " + Parameters);
}

TSetupCommand RootCommand(const std::string& command, const std::string& destFolder) {
    TSetupCommand setup;
    size_t end = 0;
    std::string program;
    if (!command.empty() && command[0] == '"') {
        // For "<root>\a b.exe" /q the closing quote is at 15, so the program is the 14 characters
        // between the quotes and the parameters are searched for from 16. Without a closing quote,
        // all the rest is the program.
        const size_t close = command.find('"', 1);
        end = close == std::string::npos ? command.size() : close + 1;
        program = command.substr(1, (close == std::string::npos ? command.size() : close) - 1);
    } else {
        end = command.find(' ');
        if (end == std::string::npos) end = command.size();
        program = command.substr(0, end);
    }
    // The root is mapped after the split, so blanks in the destination folder cannot cut the
    // program short.
    setup.Program = MapRoot(program, destFolder);
    const size_t parameters = command.find_first_not_of(' ', end);
    if (parameters != std::string::npos) setup.Parameters = command.substr(parameters);
    setup.Folder = destFolder;
    return setup;
}

std::string ByteCount(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    // The unit stops at TB, so larger counts only give a larger number. For 1590 bytes the size
    // stays 1024 and the tenths are (15900 + 512) / 1024 = 16, which gives "1.6 KB".
    int unit = 0;
    int64_t size = 1024;
    while (unit < 3 && bytes >= size * 1024) size *= 1024, ++unit;
    // Tenths, rounded, in whole numbers: no floating point in the runtime for one message.
    const int64_t tenths = (bytes * 10 + size / 2) / size;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[unit];
}
