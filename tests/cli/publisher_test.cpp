// What a publisher meets first: help that documents every key, the version, the runtime
// check, the notes after a build, and verify's word on files that are no package and on
// signatures.
#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <set>
#include <sstream>

#include "builder/PackageDescription.h"
#include "tests/cli/RunTrovesmith.h"
#include "tests/unit/MinimalProgram.h"
#include "tests/unit/TestFolder.h"

namespace {

// The keys README's package-description tables list, as "section key".
std::set<std::string> ReadmeKeys() {
    // TS_SOURCE_DIR is joined in at compile time, so the README is the one in the source tree,
    // whatever the current directory is.
    const std::string readme = ReadFile(std::string(TS_SOURCE_DIR) + "/README.md");
    const size_t start = readme.find("## Package descriptions");
    // The blank after the two signs keeps "### " subheadings inside the section. If no further "##
    // " heading follows, `end` is npos and substr clamps the huge length to the end of the file; a
    // missing start heading makes substr throw.
    const size_t end = readme.find("\n## ", start + 1);
    std::set<std::string> keys;
    std::string section;
    std::istringstream lines(readme.substr(start, end - start));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // The section found here stays in force for the table rows below it, until the next such
        // line.
        if (std::regex_search(line, m, std::regex("^`\\[([a-z]+)\\]`"))) section = m[1];
        // Only rows whose first cell opens with a backquote name keys; this passes over prose, the
        // table's heading row and its rule.
        if (line.rfind("| `", 0) != 0) continue;
        // The search starts at 2 to get past the row's opening bar. Words quoted in later cells
        // are cut off, so a value mentioned in a description is not taken for a key.
        const std::string first = line.substr(0, line.find(" |", 2));
        static const std::regex quoted("`([a-z-]+)`");
        // One cell may name several keys: "| `a`, `b` | ..." gives two entries under the same
        // section.
        for (std::sregex_iterator it(first.begin(), first.end(), quoted), stop; it != stop; ++it)
            keys.insert(section + " " + (*it)[1].str());
    }
    return keys;
}

// The keys `build --help` lists: "  key = ..." lines below each "[section]" line.
std::set<std::string> HelpKeys(const std::string& help) {
    std::set<std::string> keys;
    std::string section;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("^\\[([a-z]+)\\]"))) section = m[1];
        // The second alternative picks up further keys on the same line: "  a = N, b = N" yields a
        // from group 1 and b from group 2. Lines indented deeper than two blanks do not match the
        // first, so continuation text is left out.
        static const std::regex key("^  ([a-z-]+) = |, ([a-z-]+) = ");
        for (std::sregex_iterator it(line.begin(), line.end(), key), stop; it != stop; ++it)
            keys.insert(section + " " + ((*it)[1].matched ? (*it)[1].str() : (*it)[2].str()));
    }
    return keys;
}

}  // namespace

// Compares three sources with each other: the README's tables, the help text and the description
// parser. A key added to or dropped from just one of the first two fails the set comparison.
TEST(Help, EveryCommandHasRealHelpAndBuildListsEveryKey) {
    TestFolder folder;
    for (const char* overview : {"help", "--help", "-h", "help --help"}) {
        Result r = Trovesmith(overview);
        EXPECT_EQ(r.status, 0) << overview;
        // The line break and two blanks tie the name to the start of an entry, and the blank after
        // it keeps "sections" from passing for "section".
        for (const char* command : {"build", "verify", "sections", "section", "list", "expand"})
            EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << overview << ": " << command;
        EXPECT_NE(r.out.find("--version"), std::string::npos);
    }
    for (const char* command : {"build", "verify", "sections", "section", "list", "expand"}) {
        Result byWord = Trovesmith(std::string("help ") + command);
        Result byOption = Trovesmith(std::string(command) + " --help");
        EXPECT_EQ(byWord.status, 0) << command;
        // rfind with position 0 tries the start of the text alone, so a result of 0 means "begins
        // with".
        EXPECT_EQ(byWord.out.rfind(std::string("usage: trovesmith ") + command + " ", 0), 0u) << byWord.out;
        EXPECT_GT(byWord.out.size(), 100u) << command;
        EXPECT_EQ(byOption.out, byWord.out) << command;
    }
    Result unknown = Trovesmith("help nope");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("trovesmith: unknown command \"nope\"\n", 0), 0u) << unknown.err;

    const std::string help = Trovesmith("build --help").out;
    const std::set<std::string> documented = ReadmeKeys(), listed = HelpKeys(help);
    // Without this lower bound, two parses that both found nothing would compare equal below and
    // pass.
    EXPECT_GE(documented.size(), 38u);
    EXPECT_EQ(listed, documented) << "build --help and README list the same keys";
    for (const std::string& entry : listed) {
        // An entry such as "file path" splits at its first blank into section "file" and key
        // "path".
        const std::string section = entry.substr(0, entry.find(' ')), key = entry.substr(entry.find(' ') + 1);
        try {
            // The value "?" need not suit the key. The parser may accept it or complain about
            // anything except an unknown key, which would mean that help and README agree on a key
            // that does not exist.
            ParseDescription("[" + section + "]\n" + key + " = ?\n", "k.pkg");
        } catch (const EDescriptionError& e) {
            EXPECT_EQ(e.Message().find("unknown key"), std::string::npos) << e.Message();
        }
    }
    EXPECT_NE(help.find("not enciphered"), std::string::npos);
    EXPECT_NE(help.find("the window's caption stays \"Trovesmith\""), std::string::npos);
}

TEST(Help, Version) {
    TestFolder folder;
    Result r = Trovesmith("--version");
    EXPECT_EQ(r.status, 0);
    // regex_match must consume the whole output, so extra text or a missing final line break
    // fails.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("trovesmith [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
}

TEST(Build, OnlyOurRuntimeAndNotesAfterwards) {
    TestFolder folder;
    WriteFile("runtime.exe", MinimalRuntime());
    WriteFile("other.exe", MinimalProgram());
    WriteFile("runtime.txt", "not a program");
    WriteFile("a.txt", "a");
    WriteFile("plain.pkg", "[package]\ntitle = Plain\nsite-text = Example\n[file]\npath = a.txt\nsource = a.txt\n");
    WriteFile("locked.pkg", "[package]\npassword = pw\n[file]\npath = a.txt\nsource = a.txt\n");
    WriteFile("gate.pkg", "[package]\ntitle = Gate\nsite-text = Example\npassword = pw\nencryption = none\n[file]\npath = a.txt\nsource = a.txt\n");
    std::string signedRuntime = MinimalRuntime();
    const PeLayout layout = ReadPeLayout(signedRuntime);
    // The certificate entry holds a file offset, then a size. The offset is the length before
    // anything is appended, so the 16 filler bytes written below begin exactly there.
    Put32(signedRuntime, layout.certificates.entryOffset, static_cast<uint32_t>(signedRuntime.size()));
    Put32(signedRuntime, layout.certificates.entryOffset + 4, 16);
    WriteFile("signed.exe", signedRuntime + std::string(16, '\x30'));

    const struct {
        const char* args;
        int status;
        std::string err;
    } refusals[] = {
        {"build plain.pkg -o p.exe --runtime runtime.txt", 1,
         "trovesmith: runtime.txt is not the runtime: not a Windows program: it does not start with MZ; "
         "give trovesmith-sfx.exe with --runtime\n"},
        {"build plain.pkg -o p.exe --runtime other.exe", 1,
         "trovesmith: other.exe is a Windows program but not the Trovesmith runtime; give trovesmith-sfx.exe with "
         "--runtime\n"},
    };
    for (const auto& c : refusals) {
        Result r = Trovesmith(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        // A refused build leaves no output behind; this also shows that the p.exe examined below
        // comes from the successful build.
        EXPECT_FALSE(os::FileExists("p.exe"));
    }

    Result plain = Trovesmith("build plain.pkg -o p.exe --runtime runtime.exe");
    EXPECT_EQ(plain.status, 0) << plain.err;
    // One line: the package's size, then what the files came to in it.
    const std::string start = "p.exe\t" + std::to_string(ReadFile("p.exe").size()) + " bytes\tfiles " +
                              std::to_string(ReadFile("a.txt").size()) + " bytes in ";
    EXPECT_EQ(plain.out.substr(0, start.size()), start);
    // The four characters of " %)\n" close the line; with the count of one line break below,
    // nothing can follow it.
    EXPECT_EQ(plain.out.substr(plain.out.size() - 4), " %)\n");
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 1);
    EXPECT_EQ(plain.err, "");
    // p.exe was built from the real runtime, yet gets a refusal of its own, different from that
    // for a foreign program.
    Result asRuntime = Trovesmith("build plain.pkg -o q.exe --runtime p.exe");
    EXPECT_EQ(asRuntime.err, "trovesmith: p.exe is a package, not the runtime; give trovesmith-sfx.exe with --runtime\n");

    Result locked = Trovesmith("build locked.pkg -o l.exe --runtime signed.exe");
    EXPECT_EQ(locked.status, 0) << locked.err;
    EXPECT_NE(locked.err.find("note: the contents of the files under a password are encrypted (AES-256-GCM)"),
              std::string::npos) << locked.err;
    Result gate = Trovesmith("build gate.pkg -o g.exe --runtime runtime.exe");
    EXPECT_EQ(gate.status, 0) << gate.err;
    // Compared whole, because the unsigned runtime.exe must add no warning; locked.err holds a
    // note and a warning and is therefore searched.
    EXPECT_EQ(gate.err, "note: passwords only gate the package's dialogs (encryption = none); the files inside are not\n"
                        "      enciphered and can be read from the package without them\n");
    EXPECT_NE(locked.err.find("warning: signed.exe is signed; building changes the program"), std::string::npos)
        << locked.err;
    EXPECT_EQ(Trovesmith("verify l.exe").out,
              "encrypted: 1 file, their contents not checked (give --passwords FILE)\nunsigned\n")
        << "the runtime's signature is not carried over";
}

TEST(Verify, FilesThatAreNoPackageAndSignatures) {
    TestFolder folder;
    WriteFile("notes.txt", "just some text\n");
    WriteFile("program.exe", MinimalProgram());
    WriteFile("runtime.exe", MinimalRuntime());
    WriteFile("a.txt", "a");
    WriteFile("p.pkg", "[file]\npath = a.txt\nsource = a.txt\n");
    // ASSERT rather than EXPECT: everything from the unsigned check on reads p.exe.
    ASSERT_EQ(Trovesmith("build p.pkg -o p.exe --runtime runtime.exe").status, 0);

    Result text = Trovesmith("verify notes.txt");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "notes.txt is not a package: it is not a Windows program: it does not start with MZ\n");
    Result program = Trovesmith("verify program.exe");
    EXPECT_EQ(program.status, 1);
    EXPECT_EQ(program.err, "program.exe is not a package: it is a Windows program without package sections\n");

    Result unsignedPackage = Trovesmith("verify p.exe");
    EXPECT_EQ(unsignedPackage.status, 0) << unsignedPackage.err;
    EXPECT_EQ(unsignedPackage.out, "unsigned\n");

    // A certificate table after the sections, as a signing tool writes it.
    std::string package = ReadFile("p.exe");
    // Read before the padding, which is harmless: bytes added at the end do not move the entry.
    // The next step rounds the size up to a multiple of 8, so 1001 becomes 1008 and 1000 stays.
    const PeLayout layout = ReadPeLayout(package);
    package.resize((package.size() + 7) / 8 * 8, '\0');
    Put32(package, layout.certificates.entryOffset, static_cast<uint32_t>(package.size()));
    // Must equal the number of filler bytes appended below; otherwise the table would not end
    // where the file does.
    Put32(package, layout.certificates.entryOffset + 4, 24);
    WriteFile("signed.exe", package + std::string(24, '\x30'));
    Result covered = Trovesmith("verify signed.exe");
    EXPECT_EQ(covered.status, 0) << covered.err;
    EXPECT_EQ(covered.out, "signed: the signature covers every section\n");

    // The same signed package with one more section behind the table. The entry still says 24
    // bytes, so the section lies outside what it describes.
    WriteFile("appended.exe", package + std::string(24, '\x30') + "SO!#<root>\\late.txt\xB6late" "EO!#<root>\\late.txt");
    Result late = Trovesmith("verify appended.exe");
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.out.find(": lies after the signature, which does not cover it\n"), std::string::npos) << late.out;
    EXPECT_NE(late.out.find("signature: data follow the certificate table"), std::string::npos) << late.out;
    EXPECT_NE(late.out.find("signed: the signature does not cover every section\n"), std::string::npos) << late.out;
}
