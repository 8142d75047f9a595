// build and verify.
#include <cstdlib>

#include "builder/PackageBuilder.h"
#include "builder/PackageVerifier.h"
#include "builder/cli/Commands.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"

namespace {

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The runtime next to the tool, or where the build tree puts it.
std::string DefaultRuntime(const std::string& tool) {
    const std::string folder = FolderOf(tool);
    for (const std::string& candidate : {folder + "/trovesmith-sfx.exe", folder + "/../../../win/app/trovesmith-sfx.exe"})
        if (os::FileExists(candidate)) return candidate;
    throw ECommandLineError("trovesmith-sfx.exe not found next to the tool; give it with --runtime");
}

}  // namespace

void BuildCommand(const Arguments& args, std::FILE* out) {
    std::string description, package, runtime;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) package = args[++i];
        else if (args[i] == "--runtime" && i + 1 < args.size()) runtime = args[++i];
        else if (description.empty() && args[i][0] != '-') description = args[i];
        else throw ECommandLineError("unexpected argument \"" + args[i] + "\"");
    }
    if (description.empty() || package.empty()) throw ECommandLineError("a description and -o PACKAGE are needed");
    if (runtime.empty()) runtime = DefaultRuntime(os::ExeName());
    PackageDescription parsed = ParseDescription(ReadWholeFile(description), description);
    std::string bytes = BuildPackage(parsed, FolderOf(description), ReadWholeFile(runtime));
    WriteBytesToFile(bytes, package);
    std::fprintf(out, "%s\t%zu bytes\n", package.c_str(), bytes.size());
}

void VerifyCommand(const Arguments& args, std::FILE* out) {
    if (args.size() != 1) throw ECommandLineError("wrong number of arguments");
    std::vector<std::string> found = VerifyPackage(ReadWholeFile(args[0]));
    for (const std::string& line : found) std::fprintf(out, "%s\n", line.c_str());
    const size_t problems = found.size();
    if (problems) throw EVerifyFailed(std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " in " + args[0]);
}
