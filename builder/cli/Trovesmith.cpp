// trovesmith: inspects packages and archives.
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
};

const Command kCommands[] = {
    {"sections", "sections PACKAGE", SectionsCommand},
    {"section", "section PACKAGE NAME OUT", SectionCommand},
    {"list", "list ARCHIVE", ListCommand},
    {"expand", "expand ARCHIVE DIR [--key K] [--only NAME...]", ExpandCommand},
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage:\n", to);
    for (const Command& c : kCommands) std::fprintf(to, "  trovesmith %s\n", c.usage);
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
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        try {
            c.run(Arguments(argv + 2, argv + argc), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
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
