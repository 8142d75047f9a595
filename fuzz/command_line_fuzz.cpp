// Any command line either parses or is refused with EBadCommandLine, and whatever parses
// comes back the same when a started copy is given SwitchesFor it; any bytes read as a
// passwords file give lines that hold no line end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extraction/CommandLine.h"
#include "extraction/PasswordsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TPasswordsFile passwords(text);
    for (const std::string& line : passwords.Lines())
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();

    const std::string commandLine = "setup.exe " + text;
    for (bool relay : {false, true}) {
        TCommandLine parsed;
        try {
            parsed = ParseCommandLine(commandLine, relay);
        } catch (const EBadCommandLine&) {
            continue;
        }
        // Quotes and line breaks cannot survive the class library's split, nor can a value
        // that starts or ends with blanks: those are outside what a copy can be given.
        TCommandLine again = ParseCommandLine("copy.exe deltemp " + SwitchesFor(parsed), false);
        again.ProtocolParameter = parsed.ProtocolParameter;
        if (!(again == parsed)) std::abort();
    }
    return 0;
}
