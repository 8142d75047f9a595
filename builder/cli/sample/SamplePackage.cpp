// Writes a small sample package with the builder library: the control sections and three
// package files, stored, run-length and LZH coded, one of them locked.
// Usage: trovesmith-sample RUNTIME.exe PACKAGE.exe   (RUNTIME "-" stands a bare header in)
#include <cstdio>
#include <string>

#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"
#include "payload/ExeMod.h"
#include "platform/Exceptions.h"

namespace {

// Wraps one member in an archive of its own, which is the form each AddSection call in main
// receives. A key left at 0 is passed on as it stands; the secret.txt section alone gives another.
std::string OneMember(const std::string& name, const std::string& data, MemberMethod method, uint32_t key = 0) {
    ArchiveMemberSource m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.key = key;
    // Packed as an MS-DOS date and time, date in the high 16 bits: 44 << 9 | 5 << 5 | 17 is 0x58B1
    // (17 May 2024) and 10 << 11 | 30 << 5 is 0x53C0 (10:30:00). A fixed stamp keeps the clock out
    // of the sample.
    m.fileDate = (uint32_t{(2024 - 1980) << 9 | 5 << 5 | 17} << 16) | (10 << 11 | 30 << 5);
    return SingleMemberArchive(m);
}

// Forty nearly equal lines, 1271 bytes in all, give the LZH coder repeats to find.
std::string Readme() {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "Line " + std::to_string(i) + " of the sample read-me.\r\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: trovesmith-sample RUNTIME.exe PACKAGE.exe\n", stderr);
        return 2;
    }
    try {
        const std::string runtime = argv[1];
        PackageWriter package(runtime == "-" ? std::string("MZ\x90", 3) + std::string(125, '\0')
                                             : ReadWholeFile(runtime));
        package.AddSection("DOCUMENT.PAK", OneMember("readme.htm", "<html><body><h1>Sample</h1></body></html>",
                                                     MemberMethod::Stored));
        package.AddSection("INFO.PAK", OneMember("info.txt", "Sample package\r\n", MemberMethod::Stored));
        package.AddSection("<root>\\readme.txt", OneMember("readme.txt", Readme(), MemberMethod::Lzh));
        package.AddSection("<root>\\data\\zeros.bin",
                           OneMember("zeros.bin", std::string(20000, '\0'), MemberMethod::Rle));
        package.AddSection("<root>\\data\\secret.txt", OneMember("secret.txt", "locked text\r\n", MemberMethod::Auto, 1234));
        package.SaveToFile(argv[2]);
    } catch (const Exception& e) {
        // Failures exit with 1, wrong usage with 2.
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    }
    return 0;
}
