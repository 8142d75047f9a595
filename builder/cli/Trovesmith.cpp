// trovesmith: builds, verifies and inspects packages and archives.
#include <cstdio>
#include <cstring>
#include <exception>

#include "builder/cli/Commands.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct Command {
    const char* name;
    const char* usage;
    void (*run)(const Arguments&, std::FILE*);
    const char* help;
};

const Command kCommands[] = {
    {"build", "build DESCRIPTION -o PACKAGE [--runtime trovesmith-sfx.exe]", BuildCommand,
     "Makes a package from a package description (see README). The runtime defaults to\n"
     "trovesmith-sfx.exe next to the tool, or the one in the build tree."},
    {"verify", "verify PACKAGE", VerifyCommand,
     "Checks that every section reads back, lists one member and expands with a good\n"
     "checksum, and that every package path stays below <root>. One line a problem;\n"
     "exit status 1 when there is any."},
    {"sections", "sections PACKAGE", SectionsCommand,
     "Prints the number of sections, then each section name in scan order, one a line."},
    {"section", "section PACKAGE NAME OUT", SectionCommand, "Writes the data of the named section to OUT."},
    {"list", "list ARCHIVE", ListCommand,
     "Prints each member: name, header offset, expanded size, stored size, method,\n"
     "checksum, locked (tab-separated)."},
    {"expand", "expand ARCHIVE DIR [--key K] [--only NAME...]", ExpandCommand,
     "Expands the archive with DIR as the current folder and prints the paths written."},
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage:\n", to);
    for (const Command& c : kCommands) std::fprintf(to, "  trovesmith %s\n", c.usage);
    std::fputs("  trovesmith help COMMAND\n", to);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes on every system: no CR added before LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const bool helpWord = std::strcmp(argv[1], "help") == 0;
    for (const Command& c : kCommands) {
        if (std::strcmp(helpWord ? (argc > 2 ? argv[2] : "") : argv[1], c.name) != 0) continue;
        if (helpWord || (argc > 2 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0))) {
            std::printf("usage: trovesmith %s\n%s\n", c.usage, c.help);
            return 0;
        }
        try {
            c.run(Arguments(argv + 2, argv + argc), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } catch (const EVerifyFailed& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", e.Message().c_str());
            return 1;
        } catch (const ECommandLineError& e) {
            std::fprintf(stderr, "%s: %s\nusage: trovesmith %s\n", e.ClassName(), e.Message().c_str(), c.usage);
            return 2;
        } catch (const Exception& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
            return 1;
        } catch (const std::exception& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "Exception: %s\n", e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "ECommandLineError: unknown command \"%s\"\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
