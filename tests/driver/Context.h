// What a scenario is given: the program under test, the folders of the run, and the
// packages it makes from the program.
#pragma once
#include <string>
#include <vector>

namespace driver {

// The section contents of a package; each becomes a one-member archive.
struct Section {
    std::string name;        // section name, e.g. "INFO.PAK" or "<root>\\a.txt"
    std::string memberName;  // name stored in the archive
    std::string data;
};

// A package's INFO.PAK text from its lines, each ended by CR LF.
std::string InfoLines(const std::vector<std::string>& lines);

struct Context {
    std::string runtime;  // the program under test (the runtime the packages are made from)
    std::string outDir;   // screenshots and what the script around the driver reads back
    std::string workDir;  // packages of this run
    std::string recorderLog;
    // Writes a package made of the sections (with the branded byte) and returns its path.
    std::string MakePackage(const std::string& fileName, const std::vector<Section>& sections,
                            bool branded = true) const;
    // The addresses opened through the shell so far, one per open, in the order asked for.
    std::vector<std::string> Opened() const;
    // Waits until `count` addresses have been opened, then returns them.
    std::vector<std::string> WaitForOpened(size_t count) const;
    // Files of the temporary folder whose names end with suffix.
    std::vector<std::string> TempFiles(const std::string& suffix) const;
};

// The context of the scenario that runs (for helpers that save into its folders).
const Context& CurrentContext();

}  // namespace driver
