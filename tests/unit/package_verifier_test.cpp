#include <gtest/gtest.h>

#include "builder/ArchiveWriter.h"
#include "builder/PackageVerifier.h"

namespace {

const std::string kImage = std::string("MZ\0", 3) + std::string(61, '\x01');

std::string Section(const std::string& name, const std::string& data) {
    return "SO!#" + name + '\xB6' + data + "EO!#" + name;
}

std::string Archive(const std::string& member, const std::string& data, MemberMethod method = MemberMethod::Lzh) {
    ArchiveMemberSource source;
    source.name = member;
    source.data = data;
    source.method = method;
    return SingleMemberArchive(source);
}

}  // namespace

TEST(PackageVerifier, AGoodPackageHasNoProblems) {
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
        writer.Add(source).header.checksum += 1;
        badChecksum = writer.Bytes();
    }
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
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.what << ": " << problems[0];
    }
}
