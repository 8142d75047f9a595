// Descriptions are UTF-8: names and texts in any script go into the package unchanged and the
// package carries the mark that says so; bytes that are not UTF-8 are refused with file, line
// and the bytes; and two names that Windows takes for one file are refused beyond ASCII too.
#include <gtest/gtest.h>

#include <filesystem>

#include "extraction/Archive.h"
#include "builder/PackageBuilder.h"
#include "builder/PackageVerifier.h"
#include "package/ControlSections.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"
#include "tests/unit/MinimalProgram.h"
#include "tests/unit/TestFolder.h"

namespace {

// The byte-order mark U+FEFF as UTF-8 writes it.
const std::string kBom = "\xEF\xBB\xBF";

// Parses and builds in one go. "p.pkg" is the name that messages give for the description, and "."
// as the source folder fits the relative names under which the tests write their source files.
std::string Build(const std::string& description) {
    return BuildPackage(ParseDescription(description, "p.pkg"), ".", MinimalRuntime());
}

// What the build says, or "accepted".
std::string Refusal(const std::string& description) {
    // Turns a refused build into its text so that a table can hold messages and "accepted" side by
    // side. An exception that is not an EBuildError passes through and fails the test.
    try {
        Build(description);
    } catch (const EBuildError& e) {
        return e.Message();
    }
    return "accepted";
}

// The name and the expanded data of a one-member section.
std::pair<std::string, std::string> Member(const TSectionImage& image, const std::string& section) {
    // The archive is read twice from one stream: first to list its member, then to expand it into
    // a folder from which the data is read back.
    TMemoryStream archive(image.ReadSection(section));
    TStringList names;
    TArchive reader;
    reader.ListArchiveStream(archive, names);
    // Two empty strings stand for a section without exactly one member, so the caller's comparison
    // with real content fails.
    if (names.Count() != 1) return {};
    // An existing folder is no error for create_directory, which lets one test call Member several
    // times.
    std::filesystem::create_directory("expanded");
    reader.SetTargetPath("expanded");
    // Listing has moved the stream's position, and expanding has to begin at the header again.
    archive.Seek(0, os::SeekOrigin::Begin);
    reader.ExpandArchiveStream(archive, nullptr);
    return {names[0], ReadFile("expanded/" + names[0])};
}

}  // namespace

TEST(Utf8Descriptions, NamesAndTextsInEveryScriptGoInUnchangedBehindTheMark) {
    TestFolder folder;
    std::filesystem::create_directories("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B");  // файлы
    WriteFile("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B/readme.txt", "Cyrillic source folder");
    WriteFile("\xE6\x97\xA5\xE6\x9C\xAC.txt", "CJK source name");  // 日本.txt
    WriteFile("a.txt", "a");
    std::filesystem::create_directories("\xCE\xB5\xCE\xBB");  // ελ
    WriteFile("\xCE\xB5\xCE\xBB/\xCE\xB1\xCE\xB2\xCE\xB3.txt", "Greek from a folder");  // αβγ.txt
    const std::string title = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC & \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string caption = "\xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x82\xD1\x8C";
    const std::string password = "p\xC3\xA4ssw\xC3\xB6rd";
    const std::string key = "\xF0\x9F\x94\x91";  // an emoji, four bytes
    // With no encryption and no solid packing, each file can be expanded below from a section of
    // its own without a key. The package paths differ from the source names on purpose of the
    // checks: a source name that slipped into the package would show.
    const std::string description =
        "# \xD0\x9E\xD0\xBF\xD0\xB8\xD1\x81\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5\n"
        "[package]\ntitle = " + title + "\nsite-text = Caf\xC3\xA9\nencryption = none\nsolid = no\npassword = " + password +
        "\nextract-caption = " + caption + "\nproduct-name = Caf\xC3\xA9 \xE2\x82\xAC\n"
        "[file]\npath = \xD0\x94\xD0\xBE\xD0\xBA\\readme.txt\nsource = \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B/readme.txt\n"
        "[file]\npath = \xE6\x97\xA5\xE6\x9C\xAC\\\xE8\xAA\xAC\xE6\x98\x8E.txt\nsource = \xE6\x97\xA5\xE6\x9C\xAC.txt\n"
        "[file]\npath = smile\xF0\x9F\x98\x80.txt\nsource = a.txt\npassword = " + key + "\n"
        "[folder]\npath = \xCE\x95\xCE\xBB\nsource = \xCE\xB5\xCE\xBB\n"
        "[shortcut]\ntarget = <root>\\\xE6\x97\xA5\xE6\x9C\xAC\\\xE8\xAA\xAC\xE6\x98\x8E.txt\nlocation = Desktop\n"
        "name = \xE8\xAA\xAC\xE6\x98\x8E\xE6\x9B\xB8\n";
    const std::string bytes = Build(kBom + description);
    EXPECT_EQ(bytes, Build(description)) << "the byte-order mark is no part of the text";
    // A clock reading or a random value in the package would make this second build differ from
    // the first.
    EXPECT_EQ(bytes, Build(kBom + description)) << "same description, same bytes";

    TSectionImage image(bytes);
    std::vector<std::string> names;
    // Sections are numbered from 1, so the loop runs up to and including SectionCount.
    for (int i = 1; i <= image.SectionCount(); ++i) names.push_back(image.SectionName(i));
    const std::string cjkFile = "<root>\\\xE6\x97\xA5\xE6\x9C\xAC\\\xE8\xAA\xAC\xE6\x98\x8E.txt";
    // Control sections come first, then the files sorted by the bytes of their names and not in
    // the description's order, where the Cyrillic path is first. After "<root>\" the deciding
    // bytes are 73 for "s", CE for Greek, D0 for Cyrillic and E6 for CJK.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "UTF8.PAK", "PASSWORD.PAK", "INFO.PAK", "SHORTCUT.PAK",
                         "<root>\\smile\xF0\x9F\x98\x80.txt",                        // byte order: ASCII first,
                         "<root>\\\xCE\x95\xCE\xBB\\\xCE\xB1\xCE\xB2\xCE\xB3.txt",  // then Greek,
                         "<root>\\\xD0\x94\xD0\xBE\xD0\xBA\\readme.txt",             // Cyrillic
                         cjkFile}));                                                  // and CJK
    EXPECT_EQ(image.ReadSection(package::kTextEncodingSection), package::kTextEncodingData);

    // The member inside a file's section carries just the last part of the package path, while its
    // data comes from a source file with another name.
    EXPECT_EQ(Member(image, cjkFile), std::make_pair(std::string("\xE8\xAA\xAC\xE6\x98\x8E.txt"), std::string("CJK source name")));
    EXPECT_EQ(Member(image, "<root>\\\xCE\x95\xCE\xBB\\\xCE\xB1\xCE\xB2\xCE\xB3.txt").second, "Greek from a folder");
    const std::string info = Member(image, "INFO.PAK").second;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix: the
    // title, an empty line, then the site text.
    EXPECT_EQ(info.rfind(title + "\r\n\r\nCaf\xC3\xA9\r\n", 0), 0u) << info;
    // The caption is looked for as a whole line between two line ends, wherever it stands in the
    // text.
    EXPECT_NE(info.find("\r\n" + caption + "\r\n"), std::string::npos) << info;
    // A shortcut is written as four lines: target, location, an empty one, and name.
    EXPECT_EQ(Member(image, "SHORTCUT.PAK").second, cjkFile + "\r\nDesktop\r\n\r\n\xE8\xAA\xAC\xE6\x98\x8E\xE6\x9B\xB8\r\n");
    // The package password and the one file with a password of its own go in as UTF-8, with that
    // file named by its full section name.
    EXPECT_EQ(Member(image, "PASSWORD.PAK").second,
              PasswordText(password, {{"<root>\\smile\xF0\x9F\x98\x80.txt", key}}));

    const std::vector<std::string> problems = VerifyPackage(bytes);
    // Google Test evaluates the streamed message only when the expectation fails, so front() is
    // not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(Utf8Descriptions, BytesThatAreNotUtf8AreRefusedNamingLineAndBytes) {
    // Each message gives the line, the bytes and the reason. C0 AF carries the bits of 2F, which
    // one byte can hold, so it is overlong. ED A0 BD gives D000 + 800 + 3D = D83D, a surrogate. F4
    // 90 80 80 gives 100000 + 10000 = 110000, just past the last code point. E9 announces three
    // bytes, but a line end follows.
    const struct {
        // A std::string because the UTF-16 row contains zero bytes. It is built with an explicit
        // length of 6; taken as a C string it would end after the bracket.
        std::string text;
        const char* message;  // the whole message
    } cases[] = {
        {"[package]\ntitle = Caf\xE9\n",  // Windows-1252
         "p.pkg:2: not UTF-8 text: \\xE9 begins a 3-byte sequence that is cut short; save the description as UTF-8"},
        {"# \xA9 2026\n[package]\n",
         "p.pkg:1: not UTF-8 text: \\xA9 is a continuation byte without a lead byte; save the description as UTF-8"},
        {"[package]\n\ntitle = x\xFF\n", "p.pkg:3: not UTF-8 text: \\xFF is a byte that UTF-8 never uses; save the description as UTF-8"},
        {"[package]\ntitle = \xE2\x82\n",  // cut at the line end
         "p.pkg:2: not UTF-8 text: \\xE2\\x82 begins a 3-byte sequence that is cut short; save the description as UTF-8"},
        {"[package]\ntitle = \xF0\x9F\x98",  // cut at the end of the file
         "p.pkg:2: not UTF-8 text: \\xF0\\x9F\\x98 begins a 4-byte sequence that is cut short; save the description as UTF-8"},
        {"[file]\npath = a\xC0\xAF" "b\nsource = a.txt\n",
         "p.pkg:2: not UTF-8 text: \\xC0\\xAF is an overlong form of U+002F; save the description as UTF-8"},
        {"[file]\npath = a\nsource = \xE0\x80\xAE\xE0\x80\xAE/x\n",
         "p.pkg:3: not UTF-8 text: \\xE0\\x80\\xAE is an overlong form of U+002E; save the description as UTF-8"},
        {"[shortcut]\nname = \xED\xA0\xBD\xED\xB8\x80\n",  // an emoji as two encoded surrogates
         "p.pkg:2: not UTF-8 text: \\xED\\xA0\\xBD encodes the surrogate U+D83D, which is no character; save the "
         "description as UTF-8"},
        {"[package]\npassword = \xF4\x90\x80\x80\n",
         "p.pkg:2: not UTF-8 text: \\xF4\\x90\\x80\\x80 encodes U+110000, beyond U+10FFFF; save the description as UTF-8"},
        {kBom + "[package]\r\n\r\ntitle = \xC9t\xE9\r\n",  // the mark does not shift the line numbers
         "p.pkg:3: not UTF-8 text: \\xC9 begins a 2-byte sequence that is cut short; save the description as UTF-8"},
        {std::string("\xFF\xFE[\0p\0", 6),  // Notepad's "Unicode" is told by its byte-order mark
         "p.pkg:1: the description is UTF-16 text (it begins with the byte-order mark FF FE); save it as UTF-8 (in "
         "Notepad: Save As, Encoding UTF-8)"},
    };
    for (const auto& c : cases) {
        try {
            // Parsing alone must refuse the text, so the source files that the rows name are not
            // created here.
            ParseDescription(c.text, "p.pkg");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EDescriptionError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(Utf8Descriptions, PathsTheSystemTakesForOneFileOrMisreadsAreRefusedBeyondAscii) {
    TestFolder folder;
    WriteFile("a.txt", "a");
    auto files = [](std::initializer_list<std::string> paths) {
        std::string text;
        for (const std::string& path : paths) text += "[file]\npath = " + path + "\nsource = a.txt\n";
        return text;
    };
    // The bound counts bytes: 339 letters of three bytes each reach it long before 1,024 characters.
    std::string nihon;
    // 113 letters of three bytes make 339 bytes.
    for (int i = 0; i < 113; ++i) nihon += "\xE6\x97\xA5";
    // 339 + 1 + 339 + 1 + 336 = 1,016, the last part being one letter shorter. "<root>\" adds 7,
    // which makes 1,023: one more letter "a" reaches the bound of 1,024 and "ab" passes it.
    const std::string longPath = nihon + "\\" + nihon + "\\" + nihon.substr(3);  // 1,016 bytes
    const struct {
        const char* what;
        std::string text;
        const char* message;  // the whole message; "accepted" for none
    } cases[] = {
        {"Latin-1", files({"r\xC3\xA9sum\xC3\xA9.txt", "R\xC3\x89SUM\xC3\x89.TXT"}),
         "p.pkg:2: package path 'r\xC3\xA9sum\xC3\xA9.txt' is one file with 'R\xC3\x89SUM\xC3\x89.TXT' (given at p.pkg:5)"},
        {"Greek final sigma", files({"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x83"}),
         "p.pkg:5: package path '\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x83' is one file with "
         "'\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82' (given at p.pkg:2)"},
        {"Cyrillic file and folder", files({"\xD0\x96", "\xD0\xB6\\a.txt"}),
         "p.pkg:5: package path '\xD0\xB6\\a.txt' lies below the file '\xD0\x96' (given at p.pkg:2)"},
        {"Cyrillic folder and file", files({"\xD0\x94\xD0\x90\\a.txt", "\xD0\xB4\xD0\xB0"}),
         "p.pkg:5: package path '\xD0\xB4\xD0\xB0' is also the folder of '\xD0\x94\xD0\x90\\a.txt' (given at p.pkg:2)"},
        {"sharp s is not SS", files({"stra\xC3\x9F" "e", "STRASSE"}), "accepted"},
        {"CJK has no case", files({"\xE6\x97\xA5", "\xE6\x9B\xB0"}), "accepted"},
        {"emoji", files({"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"}), "accepted"},
        {"Deseret letters are two code units", files({"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"}), "accepted"},
        {"superscript one in UTF-8", files({"docs\\COM\xC2\xB9.txt"}),
         "p.pkg:2: package path 'docs\\COM\xC2\xB9.txt' names the device \"COM\xC2\xB9.txt\""},
        {"a dot after a letter beyond ASCII", files({"caf\xC3\xA9."}),
         "p.pkg:2: package path 'caf\xC3\xA9.' has a name ending with a dot or a space (\"caf\xC3\xA9.\"), which the system drops"},
        {"1,024 bytes of section name", files({longPath + "a"}), "accepted"},
        {"1,025 bytes of section name", files({longPath + "ab"}), nullptr},  // below: the message holds the path
    };
    for (const auto& c : cases) {
        // This runs the whole build, so "accepted" means that a package was really made and not
        // just that the description parsed.
        const std::string refusal = Refusal(c.text);
        // A null message marks the row whose text would contain the path of over a thousand bytes;
        // there the part after the path is searched for instead.
        if (c.message) EXPECT_EQ(refusal, c.message) << c.what;
        else EXPECT_NE(refusal.find("' makes a section name of 1025 bytes; the runtime reads at most 1024 (\"<root>\\\" and "
                                    "the path in UTF-8): shorten the path"), std::string::npos) << c.what << ": " << refusal;
    }
}
