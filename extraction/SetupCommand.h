// What a run starts after it, in a package whose settings say so (INSTALL.PAK): a
// run-after-command that begins with <root>\ runs a file of the package, its program's path
// given to the system whole (quoted in the command's text), the rest its parameters.
#pragma once
#include <cstdint>
#include <string>

struct TSetupCommand {
    std::string Program;     // the full path below the destination
    std::string Parameters;  // as written after the program
    std::string Folder;      // the current folder of the program: the destination

    // The command as the system reads it, the program quoted: for messages and the log.
    std::string Text() const;
};

// `command` begins with "<root>\" and the program runs to the first blank, or with
// "\"<root>\" and the program runs to the closing quote.
TSetupCommand RootCommand(const std::string& command, const std::string& destFolder);

// How a started command ended.
struct TCommandEnd {
    bool Started = false;
    uint32_t ExitCode = 0;  // when waited for; a crash gives the system's exception code
    std::string Problem;    // why it did not start
};

// A number of bytes for a message: "912 bytes", "4.0 KB", "187.4 MB", "2.5 GB".
std::string ByteCount(int64_t bytes);
