// build and verify.
#include <cstdlib>
#include <optional>

#include "builder/PackageBuilder.h"
#include "builder/PackageVerifier.h"
#include "builder/PeSignature.h"
#include "builder/RuntimeFace.h"
#include "builder/cli/Commands.h"
#include "package/PasswordLines.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"

namespace {

// A section the signature leaves out: one written after signing, or marker bytes inside the
// certificate table that the runtime's scan would take for a section.
std::vector<std::string> SectionsOutsideSignature(const std::string& bytes, const SignatureInfo& signature) {
    std::vector<std::string> problems;
    const std::string& start = StartMarker();
    int n = 0;
    // n counts every start marker, covered ones too, so the number in a message is the marker's
    // position in the whole file. With a certificate table at 5000 of 1000 bytes and markers at
    // 3000, 5200 and 7000, section 2 is reported as inside and section 3 as after. The search
    // resumes one byte on, so no start position is passed over.
    for (size_t at = bytes.find(start); at != std::string::npos; at = bytes.find(start, at + 1)) {
        ++n;
        if (at < signature.offset) continue;
        const bool inside = at < signature.offset + signature.size;
        problems.push_back("section " + std::to_string(n) + (inside ? ": its start marker lies inside the signature's "
                                                                      "certificate table; the runtime would take it for a section"
                                                                    : ": lies after the signature, which does not cover it"));
    }
    return problems;
}

std::string FolderOf(const std::string& path) {
    // Both separators are recognised: "a/b\c.txt" gives "a/b". A bare file name gives ".", which
    // the callers can extend or pass on like any other folder.
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The runtime next to the tool, or where the build tree puts it.
std::string DefaultRuntime(const std::string& tool) {
    const std::string folder = FolderOf(tool);
    // The first candidate that exists wins, so a runtime beside the tool takes precedence over one
    // in the build tree.
    for (const std::string& candidate : {folder + "/trovesmith-sfx.exe", folder + "/../../../win/app/trovesmith-sfx.exe"})
        if (os::FileExists(candidate)) return candidate;
    throw ECommandLineError("trovesmith-sfx.exe not found next to the tool; give it with --runtime");
}

}  // namespace

// Things worth knowing about a build that succeeded, on stderr so that the output stays one line.
void BuildNotes(const PackageDescription& d, const std::vector<std::string>& warnings, const std::string& runtime,
                const std::string& runtimeImage) {
    for (const std::string& warning : warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    // True when the package, a file or a folder carries a password. It matters only if
    // EncryptsFiles says no: the second note then warns that the passwords do not protect the
    // contents. With no password at all, neither note appears.
    bool passwords = !d.settings.password.empty();
    for (const PackageFileEntry& f : d.files) passwords = passwords || !f.password.empty();
    for (const PackageFolderEntry& f : d.folders) passwords = passwords || !f.password.empty();
    if (EncryptsFiles(d))
        std::fputs("note: the contents of the files under a password are encrypted (AES-256-GCM); their names and\n"
                   "      sizes, the document and the settings are not\n", stderr);
    else if (passwords)
        std::fputs("note: passwords only gate the package's dialogs (encryption = none); the files inside are not\n"
                   "      enciphered and can be read from the package without them\n", stderr);
    // This looks at the runtime that was read, not at the package: DressRuntime drops a signature
    // from its copy.
    if (ReadSignature(runtimeImage).present)
        std::fprintf(stderr,
                     "warning: %s is signed; building changes the program, so the package's copy carries no\n"
                     "         signature: sign the package after building (see README)\n",
                     runtime.c_str());
}

void BuildCommand(const Arguments& args, std::FILE* out) {
    std::string description, package, runtime;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option without a value fails the i + 1 test and ends as an unexpected argument. So
        // does a second plain argument, because description is already filled. A repeated -o or
        // --runtime replaces the earlier value.
        if (args[i] == "-o" && i + 1 < args.size()) package = args[++i];
        else if (args[i] == "--runtime" && i + 1 < args.size()) runtime = args[++i];
        else if (description.empty() && args[i][0] != '-') description = args[i];
        else throw ECommandLineError("unexpected argument \"" + args[i] + "\"");
    }
    if (description.empty() || package.empty()) throw ECommandLineError("a description and -o PACKAGE are needed");
    if (runtime.empty()) runtime = DefaultRuntime(os::ExeName());
    const std::string runtimeImage = ReadWholeFile(runtime);
    // Checked before the description is parsed, so a wrong --runtime is reported before any
    // packing work starts.
    CheckRuntime(runtimeImage, runtime);
    PackageDescription parsed = ParseDescription(ReadWholeFile(description), description);
    parsed.ownFiles = {description, package};
    // A copy that begins with the parser's warnings; BuildPackage receives its address, and
    // BuildNotes prints the whole list at the end.
    std::vector<std::string> warnings = parsed.warnings;
    TBuildFigures figures;
    std::string bytes = BuildPackage(parsed, FolderOf(description), runtimeImage, &warnings, &figures);
    // The package is written only once it is complete in memory. A build that raises an exception
    // leaves a file already at that path as it was.
    WriteBytesToFile(bytes, package);
    // The files' ratio follows on the same line: the output stays one line.
    std::fprintf(out, "%s\t%zu bytes", package.c_str(), bytes.size());
    // Guards the division: a package without file bytes has no ratio. 100,000 bytes stored in
    // 40,000 print as 40.0 %.
    if (figures.FileBytes > 0)
        std::fprintf(out, "\tfiles %llu bytes in %llu (%.1f %%)", static_cast<unsigned long long>(figures.FileBytes),
                     static_cast<unsigned long long>(figures.ArchiveBytes),
                     100.0 * static_cast<double>(figures.ArchiveBytes) / static_cast<double>(figures.FileBytes));
    std::fputc('\n', out);
    // Flushed before the notes go to stderr, so the result line comes first when both streams
    // share a console.
    std::fflush(out);
    BuildNotes(parsed, warnings, runtime, runtimeImage);
}

void VerifyCommand(const Arguments& args, std::FILE* out) {
    std::string path, passwordsFile;
    for (size_t i = 0; i < args.size(); ++i) {
        // A second --passwords fails the empty test and is rejected as unexpected, unlike the
        // repeated options of build.
        if (args[i] == "--passwords" && i + 1 < args.size() && passwordsFile.empty()) passwordsFile = args[++i];
        else if (path.empty() && !args[i].empty() && args[i][0] != '-') path = args[i];
        else throw ECommandLineError("unexpected argument \"" + args[i] + "\"");
    }
    if (path.empty()) throw ECommandLineError("wrong number of arguments");
    // Kept optional so that a password file without passwords differs from no file at all: the
    // first passes an empty list to VerifyPackage, the second a null pointer.
    std::optional<std::vector<std::string>> passwords;
    if (!passwordsFile.empty()) passwords = PasswordLines(ReadWholeFile(passwordsFile));
    const std::string bytes = ReadWholeFile(path);
    try {
        // Called for its exception alone; the layout is not used. Without this step a file of
        // another kind would go on to the section checks.
        ReadPeLayout(bytes);
    } catch (const ENotAProgram& e) {
        throw EVerifyFailed(path + " is not a package: it is " + e.Message());
    }
    if (TSectionImage(bytes).SectionCount() == 0)
        throw EVerifyFailed(path + " is not a package: it is a Windows program without package sections");
    TEncryptionSummary encrypted;
    std::vector<std::string> found = VerifyPackage(bytes, passwords ? &*passwords : nullptr, &encrypted);
    // Sections after another program make no package: that program runs, not ours.
    bool runtime = false;
    // Failure to read the manifest counts as not being the runtime. It becomes one more problem
    // line instead of ending the command, so the remaining checks still run.
    try {
        runtime = DeclaresRuntimeIdentity(bytes);
    } catch (const std::exception&) {  // resources that cannot be read declare nothing
    }
    // Put at the front because it explains the most: the package does not run as one, whatever the
    // sections hold.
    if (!runtime)
        found.insert(found.begin(), std::string("not the runtime: the program before the sections is a Windows program "
                                                "but not the Trovesmith runtime (its manifest does not declare ") +
                                        kRuntimeIdentity + "), so the package does not run as one");
    const SignatureInfo signature = ReadSignature(bytes);
    std::string signatureLine = "unsigned";
    if (signature.present) {
        std::vector<std::string> uncovered = SectionsOutsideSignature(bytes, signature);
        // Copied rather than moved, since the signature line below still asks whether uncovered is
        // empty.
        found.insert(found.end(), uncovered.begin(), uncovered.end());
        if (!signature.atEnd) found.push_back("signature: data follow the certificate table, so Windows will not accept the signature");
        // Full coverage needs both conditions: no marker at or beyond the certificate table, and
        // nothing after the table. An unsigned package is not a problem in itself and adds no line
        // to found.
        signatureLine = uncovered.empty() && signature.atEnd ? "signed: the signature covers every section"
                                                              : "signed: the signature does not cover every section";
    }
    for (const std::string& line : found) std::fprintf(out, "%s\n", line.c_str());
    if (encrypted.files > 0) {
        if (passwords)
            std::fprintf(out, "encrypted: %zu file%s, %zu of them decrypted and whole\n", encrypted.files,
                         encrypted.files == 1 ? "" : "s", encrypted.decrypted);
        else
            std::fprintf(out, "encrypted: %zu file%s, their contents not checked (give --passwords FILE)\n",
                         encrypted.files, encrypted.files == 1 ? "" : "s");
    }
    std::fprintf(out, "%s\n", signatureLine.c_str());
    const size_t problems = found.size();
    // Raised after every line has been printed, so the caller sees the details and the count. Run
    // turns it into exit status 1.
    if (problems) throw EVerifyFailed(std::to_string(problems) + " problem" + (problems == 1 ? "" : "s") + " in " + path);
}
