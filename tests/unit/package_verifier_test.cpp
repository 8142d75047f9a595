/*
 * Builds packages by hand, marker by marker, and checks the list of problem texts that
 * VerifyPackage returns for them; an empty list means a good package. Text goes into a
 * single-member archive, the archive between section markers, and the sections behind a short
 * branded image. Tables then pair each package with a fragment of the problem it should cause. The
 * order of concatenation matters, because problems name sections by number from 1, and a leading
 * encoding mark moves the others up by one. Damage is made either in the bytes or in an archive
 * member before its bytes are taken.
 */
#include <gtest/gtest.h>

#include "builder/ArchiveWriter.h"
#include "builder/PackageVerifier.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "package/Unscramble.h"

namespace {

// 64 bytes in all. The length 3 is given because a plain literal would end at the zero byte, and
// that third byte is the brand: the case with 0x90 in its place is reported as not branded.
const std::string kImage = std::string("MZ\0", 3) + std::string(61, '\x01');

// The name stands in both markers, and the byte 0xB6 separates it from the data. Nothing is
// checked or escaped, so a section can be given any name, also a forbidden one.
std::string Section(const std::string& name, const std::string& data) {
    return "SO!#" + name + '\xB6' + data + "EO!#" + name;
}

// The member name is passed apart from the section name, so a test can make the two disagree.
std::string Archive(const std::string& member, const std::string& data, MemberMethod method = MemberMethod::Lzh) {
    ArchiveMemberSource source;
    source.name = member;
    source.data = data;
    source.method = method;
    return SingleMemberArchive(source);
}

}  // namespace

TEST(PackageVerifier, AGoodPackageHasNoProblems) {
    // Covers a settings text of a single line, a long member that compresses well and one stored
    // by the run-length method, so a good package is not tied to one method or to complete
    // settings.
    std::string package = kImage + Section("INFO.PAK", Archive("info.txt", "Title\r\n")) +
                          Section("<root>\\docs\\a.txt", Archive("a.txt", std::string(9000, 'a'))) +
                          Section("<root>\\b.bin", Archive("b.bin", "\x94\x94\x94", MemberMethod::Rle));
    EXPECT_TRUE(VerifyPackage(package).empty());
}

TEST(PackageVerifier, ReportsEachKindOfDamage) {
    std::string badChecksum;
    {
        ArchiveWriter writer;
        ArchiveMemberSource source;
        source.name = "c.txt";
        source.data = "checksum";
        source.method = MemberMethod::Rle;
        // Add returns the encoded member inside the writer, and the change has to come before
        // Bytes() puts the archive together. One more than the right checksum is certain to be
        // wrong.
        writer.Add(source).header.checksum += 1;
        badChecksum = writer.Bytes();
    }
    // Each package has one thing wrong. The bad magic overwrites the first five bytes and keeps
    // the length, so the section's markers still fit; the last case writes the start marker by
    // hand and leaves the end marker out.
    const struct {
        const char* what;
        std::string package;
        const char* expected;
    } cases[] = {
        {"not branded", std::string("MZ\x90", 3) + Section("<root>\\a", Archive("a", "x")), "not branded"},
        {"leaves the root", kImage + Section("<root>\\..\\evil.exe", Archive("evil.exe", "x")), "leaves the package root"},
        {"device name", kImage + Section("<root>\\CON", Archive("CON", "x")), "leaves the package root"},
        {"member misnamed", kImage + Section("<root>\\a.txt", Archive("b.txt", "x")), "is not named like the file"},
        {"control member with a folder", kImage + Section("INFO.PAK", Archive("..\\info.txt", "x")), "not a plain file name"},
        {"unknown section", kImage + Section("EXTRA", Archive("e", "x")), "neither a control section"},
        {"bad checksum", kImage + Section("<root>\\c.txt", badChecksum), "EBadChecksum"},
        {"bad magic", kImage + Section("<root>\\m.txt", "XXXXX" + Archive("m.txt", "x").substr(5)), "EInvalidHeader"},
        {"no end marker", kImage + "SO!#<root>\\a.txt\xB6" + Archive("a.txt", "x"), "does not read back"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems = VerifyPackage(c.package);
        // Stops here on an empty list, since the next line reads the first problem.
        ASSERT_FALSE(problems.empty()) << c.what;
        // Looks at the first problem only, so the expected one must also be reported before any
        // that follow from it.
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.what << ": " << problems[0];
    }
}

namespace {

// Names the member after the last part of the path, as the verifier demands of a file: "a\\b.txt"
// is stored as "b.txt". A path without a backslash is used whole.
std::string FileSection(const std::string& path) {
    const size_t cut = path.find_last_of('\\');
    return Section("<root>\\" + path, Archive(cut == std::string::npos ? path : path.substr(cut + 1), "x"));
}

// The member name of a control section only has to be a plain file name; it need not resemble the
// section's name.
std::string Info(const std::string& text) { return Section("INFO.PAK", Archive("info.txt", text)); }
std::string Passwords(const std::string& text) { return Section("PASSWORD.PAK", Archive("password.txt", text)); }

TSettingsRecord Settings(const std::string& title) {
    TSettingsRecord record;
    record.title = title;
    record.windowWidth = 604;
    return record;
}

// A password whose 35th character scrambles to Ctrl+Z ('9' XOR 35 = 0x1A).
const std::string kCutPassword = std::string(34, 'p') + "9";

}  // namespace

TEST(PackageVerifier, ReportsWhatTheRuntimeWouldRefuseMisplaceOrCut) {
    const std::string goodInfo = Info(SettingsText(Settings("T")));
    const struct {
        const char* what;
        // Where the order of two files is swapped, the problem changes with it: "a" before
        // "a\\b.txt" reports a folder named as a file, the reverse a file named as a folder.
        std::string package;
        const char* expected;  // a part of one of the problems; empty: no problem
    } cases[] = {
        {"clean, with passwords", kImage + Passwords(PasswordText("pw", {{"<root>\\a.txt", "x"}})) + goodInfo +
                                      FileSection("a.txt"), ""},
        {"trailing dot", kImage + FileSection("x.txt."), "ending with a dot or a space"},
        {"reserved character", kImage + FileSection("a?.txt"), "* ? \" | < >"},
        {"control byte", kImage + FileSection("a\x1B.txt"), "section 1 \"<root>\\a\\x1B.txt\": package path holds a control byte"},
        {"same file, ASCII case", kImage + FileSection("A.TXT") + FileSection("a.txt"),
         "section 2 \"<root>\\a.txt\": the system takes it for the same file as section 1 \"<root>\\A.TXT\""},
        {"same file, Windows-1252 case", kImage + FileSection("\xC9.txt") + FileSection("\xE9.txt"), "the same file as"},
        {"a folder that is a file", kImage + FileSection("a") + FileSection("a\\b.txt"),
         "section 2 \"<root>\\a\\b.txt\": needs a folder that section 1 \"<root>\\a\" names as a file"},
        {"a file that is a folder", kImage + FileSection("a\\b.txt") + FileSection("A"), "names a folder that section 1"},
        {"title cut by Ctrl+Z", kImage + Info("T\x1A" + SettingsText(Settings("")).substr(2)),
         "section 1 \"INFO.PAK\": a Ctrl+Z (0x1A) on line 1 ends the file there"},
        {"caption cut by Ctrl+Z", kImage + Info(SettingsText(Settings("T")).substr(0, 40) + "\x1A" + "\r\n0\r\n"),
         "the settings from there on are never read"},
        {"settings not a number", kImage + Info("T\r\n\r\n\r\n\r\n\r\n0\r\nq\r\n"),
         "section 1 \"INFO.PAK\": line 7 is not a number where the runtime reads one"},
        {"package password cut by Ctrl+Z",
         kImage + Passwords(Scramble(kCutPassword) + "\r\n<root>\\a.txt\r\n" + Scramble("x") + "\r\n") + FileSection("a.txt"),
         "section 1 \"PASSWORD.PAK\": a Ctrl+Z (0x1A) on line 1 ends the file there for the runtime's reader: the "
         "passwords from there on are never read"},
        {"file password cut by Ctrl+Z",
         kImage + Passwords("\r\n<root>\\a.txt\r\n" + Scramble(kCutPassword + "x") + "\r\n<root>\\b.txt\r\n" +
                            Scramble("y") + "\r\n") + FileSection("a.txt") + FileSection("b.txt"),
         "on line 3 ends the file there"},
        {"password split by a line break", kImage + Passwords("\r\n<root>\\a.txt\r\nab\rcd\r\n") + FileSection("a.txt"),
         "does not read back as written: the runtime reads line 3 differently"},
        {"password for no section", kImage + Passwords("\r\n<root>\\gone.txt\r\nx\r\n") + FileSection("a.txt"),
         "protects \"<root>\\gone.txt\", which is no section of the package"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = VerifyPackage(c.package);
        // An empty fragment would be found in any text, so it has to be handled apart, as the
        // demand for no problem at all.
        if (*c.expected == '\0') {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        bool found = false;
        // Searches all problems, unlike the test of single damages above, because one package here
        // may cause several and the order between them is not fixed.
        for (const std::string& problem : problems) found = found || problem.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << (problems.empty() ? "no problem" : problems[0]);
    }
}

namespace {

// The mark's data are the bare five characters, not an archive. As the first section it makes the
// next one section 2, which the expected texts below count on.
const std::string kMark = Section("UTF8.PAK", "UTF-8");

std::string Shortcuts(const std::string& text) { return Section("SHORTCUT.PAK", Archive("shortcut.lst", text)); }

}  // namespace

// A package with the mark is read as UTF-8: its names and texts must be UTF-8, and its letter
// case is UTF-8's alone; a plain package is read as before.
TEST(PackageVerifier, ReadsAMarkedPackageAsUtf8) {
    const std::string greek = "\xCE\xB1\xCE\xB2\xCE\xB3.txt";  // αβγ.txt
    const struct {
        const char* what;
        std::string package;
        const char* expected;  // a part of one of the problems; empty: no problem
    } cases[] = {
        {"the mark alone", kImage + kMark + FileSection("a.txt"), ""},
        {"UTF-8 names and texts", kImage + kMark + Passwords(PasswordText("p\xC3\xA4ss", {{"<root>\\" + greek, "\xF0\x9F\x94\x91"}})) +
                                      Info(SettingsText(Settings("\xE6\x97\xA5\xE6\x9C\xAC"))) +
                                      Shortcuts("<root>\\" + greek + "\r\nDesktop\r\n\r\n\xCE\xB1\r\n") + FileSection(greek), ""},
        {"the mark with other data", kImage + Section("UTF8.PAK", "UTF-16") + FileSection("a.txt"),
         "section 1 \"UTF8.PAK\": holds \"UTF-16\" instead of \"UTF-8\", the mark of a UTF-8 package; the runtime takes "
         "the package for damaged"},
        {"a Windows-1252 name", kImage + kMark + FileSection("caf\xE9.txt"),
         "section 2 \"<root>\\caf\\xE9.txt\": package path is not UTF-8: \\xE9 begins a 3-byte sequence that is cut short"},
        {"a device in UTF-8", kImage + kMark + FileSection("COM\xC2\xB9"), "names the device"},
        {"Greek letter case", kImage + kMark + FileSection("\xCF\x83.txt") + FileSection("\xCE\xA3.txt"),
         "section 3 \"<root>\\\xCE\xA3.txt\": the system takes it for the same file as section 2 \"<root>\\\xCF\x83.txt\""},
        {"no Windows-1252 reading", kImage + kMark + FileSection("\xC5\x9A.txt") + FileSection("\xC5\x8A.txt"), ""},
        {"read as Windows-1252 without the mark", kImage + FileSection("\xC5\x9A.txt") + FileSection("\xC5\x8A.txt"),
         "the same file as"},
        {"settings text", kImage + kMark + Info(SettingsText(Settings("T")) .substr(0, 3) + "Caf\xE9\r\n"),
         "section 2 \"INFO.PAK\": line 2 is not UTF-8: \\xE9 begins a 3-byte sequence that is cut short"},
        {"shortcut text", kImage + kMark + Shortcuts("<root>\\a.txt\r\nDesktop\r\n\r\nCaf\xE9\r\n") + FileSection("a.txt"),
         "section 2 \"SHORTCUT.PAK\": line 4 is not UTF-8"},
        {"package password", kImage + kMark + Passwords(PasswordText("p\xE4ss", {})),
         "section 2 \"PASSWORD.PAK\": the package password is not UTF-8, so no typed password matches it"},
        {"file password", kImage + kMark + Passwords(PasswordText("", {{"<root>\\a.txt", "\xE4"}})) + FileSection("a.txt"),
         "the password of \"<root>\\a.txt\" is not UTF-8"},
        {"control member name", kImage + kMark + Section("INFO.PAK", Archive("inf\xF6.txt", SettingsText(Settings("T")))),
         "member name \"inf\\xF6.txt\" is not UTF-8"},
        {"plain package, same texts", kImage + Info(SettingsText(Settings("Caf\xE9"))) +
                                          Shortcuts("<root>\\a.txt\r\nDesktop\r\n\r\nCaf\xE9\r\n") +
                                          Passwords(PasswordText("p\xE4ss", {})) + FileSection("caf\xE9.txt") +
                                          FileSection("a.txt"), ""},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = VerifyPackage(c.package);
        // The same rule as in the table above: no fragment means that any problem at all fails the
        // case, and a marked package with proper UTF-8 must be as quiet as a plain one.
        if (*c.expected == '\0') {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        bool found = false;
        for (const std::string& problem : problems) found = found || problem.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << (problems.empty() ? "no problem" : problems[0]);
    }
}

// Every stored member whose data do not match its checksum or declared size is reported: in a
// marked package always, in a plain one where the checksum field is given (another writer may
// have left it 0).
TEST(PackageVerifier, ReportsEveryStoredMemberThatDoesNotMatchItsHeader) {
    // The member is stored uncompressed, so its bytes are the data themselves and a changed byte
    // cannot upset a decoder; only the comparison with the header can notice it. The damage runs
    // between Add and Bytes().
    auto stored = [](const std::string& name, const std::function<void(EncodedMember&)>& damage) {
        ArchiveWriter writer;
        ArchiveMemberSource source;
        source.name = name;
        source.data = "stored data of " + name;
        source.method = MemberMethod::Stored;
        damage(writer.Add(source));
        return writer.Bytes();
    };
    // Changes one bit of the third data byte and leaves the checksum as it was, so the two
    // disagree.
    auto flip = [](EncodedMember& m) { m.stored[2] ^= 1; };
    // The same changed bit, but with the checksum field at 0, which a plain package treats as not
    // given. This is the one member that the two packages judge differently.
    auto zero = [](EncodedMember& m) {
        m.stored[2] ^= 1;
        m.header.checksum = 0;
    };
    // The data stay whole, 20 bytes for "c.txt", while the header declares 10240. The case is
    // reported as EBadChecksum as well.
    auto declared = [](EncodedMember& m) { m.header.expandedSize = 10240; };
    const std::string mark = Section("UTF8.PAK", "UTF-8");
    // One section for each damage, followed by a damaged control section at the end, so the test
    // also sees that reporting does not stop at the first mismatch and is not limited to files.
    const std::string files = Section("<root>\\a.txt", stored("a.txt", flip)) + Section("<root>\\b.txt", stored("b.txt", zero)) +
                              Section("<root>\\c.txt", stored("c.txt", declared)) +
                              Section("PASSWORD.PAK", stored("p.txt", flip));
    // Both packages hold the same sections behind the image. The mark alone adds b.txt, the member
    // with checksum 0, to the reported ones.
    const struct {
        const char* what;
        std::string package;
        std::vector<std::string> sections;  // those reported, in order
    } cases[] = {
        {"marked", kImage + mark + files, {"<root>\\a.txt", "<root>\\b.txt", "<root>\\c.txt", "PASSWORD.PAK"}},
        {"plain", kImage + files, {"<root>\\a.txt", "<root>\\c.txt", "PASSWORD.PAK"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> reported;
        // Problems begin like section 1 "<root>\a.txt": so the name is what stands between the
        // first two quotation marks. It starts one past the first mark, and its length is the
        // distance between the marks less one. Other kinds of problem are skipped.
        for (const std::string& problem : VerifyPackage(c.package))
            if (problem.find("EBadChecksum") != std::string::npos)
                reported.push_back(problem.substr(problem.find('"') + 1, problem.find('"', problem.find('"') + 1) - problem.find('"') - 1));
        EXPECT_EQ(reported, c.sections) << c.what;
    }
}
