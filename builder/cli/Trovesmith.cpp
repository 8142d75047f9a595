// trovesmith: builds, verifies and inspects packages and archives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "builder/cli/Commands.h"
#include "builder/cli/Help.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include "platform/TextEncoding.h"
#endif

namespace {

// One row of the command table. usage omits the program's name, which the printing functions put
// in front.
struct Command {
    const char* name;
    const char* usage;
    void (*run)(const Arguments&, std::FILE*);
    const char* summary;
    const char* help;
    const char* reference;  // printed after the help, or nullptr
};

// The single list that dispatch, usage and help all read. A new command needs a row here, and the
// row order is the order in which commands are shown. help and --version have no row because main
// handles them itself.
const Command kCommands[] = {
    {"build", "build DESCRIPTION -o PACKAGE [--runtime trovesmith-sfx.exe]", BuildCommand,
     "make a package from a package description",
     "Makes a package from a package description (the keys are below). Prints the package's\n"
     "path and size. The runtime defaults to trovesmith-sfx.exe next to the tool, or the one in\n"
     "the build tree; --runtime must name that program (a package or another program is refused).\n"
     "Sign the package after building: signing the runtime before is undone by building.",
     kDescriptionReference},
    {"verify", "verify PACKAGE [--passwords FILE]", VerifyCommand, "check that a package will read back as built",
     "Checks that every section reads back, lists one member and expands with a good\n"
     "checksum, and that every package path stays below <root>; in a package marked as\n"
     "UTF-8 (UTF8.PAK), also that its names and texts are UTF-8. In an encrypted package\n"
     "(CIPHER.PAK) it checks the structure without passwords; with --passwords FILE (one\n"
     "password a line, as a package's /PASSWORDS= file) it also decrypts and checks every\n"
     "encrypted file. One line a problem, for an encrypted package a line that says how many\n"
     "files are encrypted and were decrypted, then whether the package is signed and whether\n"
     "the signature covers every section; exit status 1 when there is any problem.",
     nullptr},
    {"sections", "sections PACKAGE", SectionsCommand, "list a package's sections",
     "Prints the number of sections, then each section name in scan order, one a line;\n"
     "an encrypted file's name is followed by a tab and \"encrypted\".", nullptr},
    {"section", "section PACKAGE NAME OUT", SectionCommand, "write one section's data to a file",
     "Writes the data of the section named exactly NAME to OUT; an error when it reads empty.", nullptr},
    {"list", "list ARCHIVE", ListCommand, "list an archive's members",
     "Prints each member: name, header offset, expanded size, stored size, method,\n"
     "checksum, locked (tab-separated), and \"encrypted\" after an encrypted member.",
     nullptr},
    {"expand", "expand ARCHIVE DIR [--key K] [--only NAME...]", ExpandCommand, "expand an archive into a folder",
     "Expands the archive with DIR as the current folder and prints the paths written.\n"
     "Member paths that would leave DIR are refused before anything is written.",
     nullptr},
};

bool IsHelpOption(const char* word) { return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0; }

void PrintUsage(std::FILE* to) {
    std::fputs("usage:\n", to);
    for (const Command& c : kCommands) std::fprintf(to, "  trovesmith %s\n", c.usage);
    std::fputs("  trovesmith help [COMMAND]\n  trovesmith --version\n", to);
}

void PrintOverview(std::FILE* to) {
    std::fputs(kOverviewHelp, to);
    std::fputs("\ncommands:\n", to);
    // Names are padded to 10 columns; a name of 10 or more characters would run into its summary.
    for (const Command& c : kCommands) std::fprintf(to, "  %-10s%s\n", c.name, c.summary);
    std::fputs("\n", to);
    PrintUsage(to);
    std::fputs("\n'trovesmith help COMMAND' or 'trovesmith COMMAND --help' explains a command;\n"
               "'trovesmith help build' lists every key of a package description.\n", to);
}

void PrintCommandHelp(const Command& c, std::FILE* to) {
    std::fprintf(to, "usage: trovesmith %s\n\n%s\n", c.usage, c.help);
    // fputs must not be given a null pointer, and most rows have no reference text.
    if (c.reference) std::fputs(c.reference, to);
}

// Matches the whole name, with case. The result points into the static table, so it stays valid
// and is not to be freed; nullptr means no such command.
const Command* FindCommand(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(name, c.name) == 0) return &c;
    return nullptr;
}

int UnknownCommand(const char* name) {
    std::fprintf(stderr, "trovesmith: unknown command \"%s\"\n", name);
    PrintUsage(stderr);
    // The same status that Run gives for a faulty command line, so scripts can tell misuse (2)
    // from a failed operation (1).
    return 2;
}

int Run(const Command& c, const Arguments& args) {
    try {
        c.run(args, stdout);
        // Output is buffered, so a write error such as a full disk may show up only here; it turns
        // success into status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const EVerifyFailed& e) {
        // Pushes out the problem lines that VerifyCommand has already printed, so the count on
        // stderr follows them.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    } catch (const ECommandLineError& e) {
        std::fprintf(stderr, "trovesmith: %s\nusage: trovesmith %s\n", e.Message().c_str(), c.usage);
        return 2;
    } catch (const Exception& e) {
        // The message says what is wrong and where; the class that carried it is ours alone.
        std::fflush(stdout);
        std::fprintf(stderr, "trovesmith: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "trovesmith: %s\n", e.what());
        return 1;
    }
}

#ifdef _WIN32
// Descriptions, packages and their names are UTF-8, and so is everything the tool hands to the
// system or prints: file names widen from UTF-8 (the OS layer widens through the current
// encoding), the arguments come from the wide command line, and a console shows UTF-8.
Arguments Utf8CommandLine() {
    // Has to come before the first Narrow call and before any file is opened, as both depend on
    // the current encoding.
    text::SetEncoding(text::Encoding::Utf8);
    int count = 0;
    Arguments words;
    // When the split fails, words stays empty and main carries on with the argv it was given.
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) words.push_back(text::Narrow(wide[i]));
        // CommandLineToArgvW returns the array and its strings as one allocation, so a single
        // LocalFree releases both.
        LocalFree(wide);
    }
    return words;
}

// Global because an atexit handler takes no arguments.
UINT g_consoleCodePage = 0;
void RestoreConsoleCodePage() { SetConsoleOutputCP(g_consoleCodePage); }

void PrintUtf8ToConsole() {
    DWORD mode;
    // GetConsoleMode fails on a handle that is not a console, which makes it the test. One console
    // among stdout and stderr is enough to go on.
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && !GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
        return;  // a pipe or a file takes the bytes as they are
    g_consoleCodePage = GetConsoleOutputCP();
    // The restore is registered only if the code page was really changed. The code page belongs to
    // the console and would otherwise stay changed after the tool ends.
    if (g_consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes on every system: no CR added before LF.
    _setmode(_fileno(stdout), _O_BINARY);
    const Arguments words = Utf8CommandLine();
    PrintUtf8ToConsole();
    std::vector<const char*> pointers;
    // The pointers borrow the strings in words, which therefore has to live as long as argv is
    // used, that is, to the end of main.
    for (const std::string& w : words) pointers.push_back(w.c_str());
    if (!pointers.empty()) {
        // The pointer list has no closing null, so code below must go by argc.
        argc = static_cast<int>(pointers.size());
        argv = const_cast<char**>(pointers.data());
    }
#endif
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const char* word = argv[1];
    if (std::strcmp(word, "--version") == 0 || std::strcmp(word, "version") == 0) {
        std::printf("trovesmith %s\n", kTrovesmithVersion);
        return 0;
    }
    if (IsHelpOption(word) || std::strcmp(word, "help") == 0) {
        // Plain "help", "--help" and "help --help" all give the overview; a word after them
        // selects one command's text.
        if (argc < 3 || IsHelpOption(argv[2])) {
            PrintOverview(stdout);
            return 0;
        }
        const Command* c = FindCommand(argv[2]);
        if (!c) return UnknownCommand(argv[2]);
        PrintCommandHelp(*c, stdout);
        return 0;
    }
    const Command* c = FindCommand(word);
    if (!c) return UnknownCommand(word);
    // A help option anywhere after the command wins, so "build x.txt --help" explains the command
    // and builds nothing.
    for (int i = 2; i < argc; ++i)
        if (IsHelpOption(argv[i])) {
            PrintCommandHelp(*c, stdout);
            return 0;
        }
    // Drops the program and command words: "trovesmith list a.bin" passes just "a.bin". With no
    // further words the list is empty, and the command itself reports what is missing.
    return Run(*c, Arguments(argv + 2, argv + argc));
}
