// Package settings readers of the main window: integer lines, records, passwords,
// scrambling, work-file names and the sales link.
#include <gtest/gtest.h>

#include <vector>

#include "paths/PathSafety.h"
#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "window/SalesLink.h"
#include "window/TempFiles.h"
#include "package/TextReader.h"
#include "package/Unscramble.h"

namespace {

// Feeds in-memory text to the package readers and checks what reaches their callers. TTextReader
// hands out lines and integers, and ReadPackageSettings and ReadPasswordFile consume them in a
// fixed order, so the tests pin the order as well as the values. A Recorder takes the place of the
// window and logs the setter calls, which shows how far reading got before an error. Further tests
// cover the XOR scrambling, temporary file names, the check on member names and the escaping in
// the sales link.
TEST(TextReader, IntegerLines) {
    // Blanks, tabs and empty lines before a number are skipped, and a blank after it ends it. A $,
    // x or 0x prefix means hexadecimal, taken as 32 bits, so $FFFFFFFF is -1. The character \x1A
    // ends the text: the 9 before it counts, while the 12 behind it is not reached and gives 0.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"42\r\n", 42},           {"  -17 trailing words\r\n", -17}, {"\r\n\r\n  7\r\n", 7},
        {"$1F\r\n", 31},          {"x10\r\n", 16},                    {"X10\r\n", 16},
        {"0x10\r\n", 16},         {"0XfF\r\n", 255},                  {"+5\r\n", 5},
        {"-$10\r\n", -16},        {"$FFFFFFFF\r\n", -1},              {"2147483647\r\n", 2147483647},
        {"-2147483648\r\n", INT32_MIN}, {"", 0},                      {"\r\n\r\n", 0},
        {"\t9\x1A" "5\r\n", 9},    {"\x1A" "12\r\n", 0},
    };
    for (const auto& c : cases) {
        TTextReader reader(c.text);
        EXPECT_EQ(reader.ReadIntegerLine(), c.value) << c.text;
    }
}

// Both overflow cases are one past the limit: 2147483648 is INT32_MAX + 1 and $100000000 needs 33
// bits. They must raise instead of wrapping. A letter directly after the digits is an error too,
// unlike words after a blank.
TEST(TextReader, InvalidNumbersRaise) {
    for (const char* text : {"abc\r\n", "12a\r\n", "$\r\n", "0x\r\n", "-\r\n", "2147483648\r\n", "$100000000\r\n",
                             "1.5\r\n", "0x1G\r\n"}) {
        TTextReader reader(text);
        try {
            reader.ReadIntegerLine();
            ADD_FAILURE() << "no error for " << text;
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Message(), "Invalid numeric format");
        }
    }
}

TEST(TextReader, OnlyTheFirst32CharactersOfANumberCount) {
    // The 31 zeros and the 1 fill the 32 characters that count. The 99999 is dropped with the rest
    // of its line, so the next read starts at 8.
    TTextReader reader(std::string(31, '0') + "1" + "99999\r\n8\r\n");
    EXPECT_EQ(reader.ReadIntegerLine(), 1);
    EXPECT_EQ(reader.ReadIntegerLine(), 8);
}

TEST(TextReader, LinesEndAtCrLfCrOrLf) {
    // The pair \r\n must count as one ending, or an empty line would show up between one and two.
    // The last line needs no ending at all.
    TTextReader reader("one\r\ntwo\nthree\rfour");
    std::vector<std::string> lines;
    while (!reader.Eof()) lines.push_back(reader.ReadLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    // Reading past the end gives an empty string, not an error.
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST(TextReader, DisplayModeLine) {
    EXPECT_EQ(DisplayModeOf("3"), 3);
    EXPECT_EQ(DisplayModeOf(" 1"), 1);
    EXPECT_EQ(DisplayModeOf("letters"), 0);
    EXPECT_EQ(DisplayModeOf(""), 0);
    // A leading blank is accepted but a trailing one spoils the whole value, which then falls back
    // to 0 without an exception.
    EXPECT_EQ(DisplayModeOf("1 "), 0);
    EXPECT_EQ(DisplayModeOf("$2"), 2);
}

// Records what the settings set, in order.
struct Recorder : TPackageSettingsTarget {
    std::vector<std::string> log;
    void Note(const char* what, const std::string& value) { log.push_back(std::string(what) + "=" + value); }
    // The uint8_t setters land here as well: the byte is promoted to an integer and logged as
    // digits, not as a character.
    void Note(const char* what, int32_t value) { Note(what, std::to_string(value)); }
    void SetTitle(const std::string& v) override { Note("title", v); }
    void SetOpenAfterPath(const std::string& v) override { Note("open", v); }
    void SetSiteLinkText(const std::string& v) override { Note("link", v); }
    void SetSiteUrl(const std::string& v) override { Note("site", v); }
    void SetAffiliateId(const std::string& v) override { Note("affiliate", v); }
    void SetDisplayMode(int32_t v) override { Note("mode", v); }
    void SetExtractToTemp(uint8_t v) override { Note("temp", v); }
    void SetRunAfter(uint8_t v) override { Note("runafter", v); }
    void SetRunAfterCommand(const std::string& v) override { Note("command", v); }
    void SetStartUrl(const std::string& v) override { Note("start", v); }
    void SetBannerSwitch(int32_t v) override { Note("banner", v); }
    void SetWindowWidth(int32_t v) override { Note("width", v); }
    void SetWindowHeight(int32_t v) override { Note("height", v); }
    void SetMaximized(int32_t v) override { Note("max", v); }
    void SetBrandLabel(int32_t v) override { Note("brand", v); }
    void SetExtractCaption(const std::string& v) override { Note("caption", v); }
    void SetUseIcon(int32_t v) override { Note("icon", v); }
    // Closes a record in the log, after its 17 settings.
    void RecordDone() override { log.push_back("resize"); }
};

const char kRecord[] =
    "T\r\nO\r\nL\r\nS\r\nA\r\n2\r\n257\r\n1\r\nC\r\nU\r\n1\r\n800\r\n600\r\n0\r\n1\r\nGo\r\n-1\r\n";

TEST(PackageSettings, OneRecordAppliedInOrder) {
    TTextReader reader(kRecord);
    Recorder recorder;
    ReadPackageSettings(reader, recorder);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"title=T", "open=O", "link=L", "site=S", "affiliate=A", "mode=2",
                                                       "temp=1", "runafter=1", "command=C", "start=U", "banner=1",
                                                       "width=800", "height=600", "max=0", "brand=1", "caption=Go",
                                                       "icon=-1", "resize"}));
}

TEST(PackageSettings, AnEmptyLineAfterTheRecordStartsAnother) {
    TTextReader reader(std::string(kRecord) + "\r\n");
    Recorder recorder;
    ReadPackageSettings(reader, recorder);
    // A record leaves 18 entries, 17 settings and the resize, so two records make 36. This has to
    // be an ASSERT because the indexes below would otherwise run past the end.
    ASSERT_EQ(recorder.log.size(), 36u);
    EXPECT_EQ(recorder.log[18], "title=");
    // The second record starts at index 18, which puts its mode at 18 + 5, its width at 18 + 11
    // and its caption at 18 + 15. With no text left, strings come out empty and integers 0.
    EXPECT_EQ(recorder.log[23], "mode=0");
    EXPECT_EQ(recorder.log[29], "width=0");
    EXPECT_EQ(recorder.log[33], "caption=");
    EXPECT_EQ(recorder.log.back(), "resize");
}

TEST(PackageSettings, ABadIntegerLineStopsAfterTheLinesBefore) {
    // Five texts and the mode 1 are applied before q fails as an integer. Nothing is rolled back,
    // so these six stay set.
    TTextReader reader("T\r\nO\r\nL\r\nS\r\nA\r\n1\r\nq\r\n0\r\n");
    Recorder recorder;
    EXPECT_THROW(ReadPackageSettings(reader, recorder), EInOutError);
    EXPECT_EQ(recorder.log.size(), 6u);
    EXPECT_EQ(recorder.log.back(), "mode=1");
}

TEST(PasswordFile, PackageAndFilePasswords) {
    // Scrambling is an XOR and undoes itself, so the same function also produces the scrambled
    // input.
    std::string scrambled = Unscramble("secret");
    // The first line is the package password; after it, lines alternate between a file name and
    // that file's scrambled password.
    TTextReader reader(scrambled + "\r\n<root>\\a.txt\r\n" + Unscramble("pw") + "\r\n<root>\\b.txt");
    std::string packagePassword;
    TStringList files, passwords;
    ReadPasswordFile(reader, packagePassword, files, passwords);
    EXPECT_EQ(packagePassword, "secret");
    ASSERT_EQ(files.Count(), 2);
    EXPECT_EQ(files[0], "<root>\\a.txt");
    EXPECT_EQ(passwords[0], "pw");
    EXPECT_EQ(files[1], "<root>\\b.txt");
    EXPECT_EQ(passwords[1], "");  // a file that ends after a name line
}

TEST(PasswordFile, EmptyFirstLineOnly) {
    TTextReader reader("\r\n");
    // Starts out non-empty to show that an empty first line overwrites the old value.
    std::string packagePassword = "old";
    TStringList files, passwords;
    ReadPasswordFile(reader, packagePassword, files, passwords);
    EXPECT_EQ(packagePassword, "");
    EXPECT_EQ(files.Count(), 0);
}

TEST(Unscramble, XorsTheFirstLengthMod256Bytes) {
    // The byte at index i is XORed with i + 1, so zero bytes reveal the key itself: 1, 2, 3.
    EXPECT_EQ(Unscramble(std::string("\0\0\0", 3)), std::string("\x01\x02\x03", 3));
    std::string block(256, 'a');
    // 256 mod 256 is 0, so a block of this length comes back unchanged.
    EXPECT_EQ(Unscramble(block), block);
    std::string longer(300, '\0');
    std::string result = Unscramble(longer);
    // 300 mod 256 is 44: the bytes at 0 to 43 become 1 to 44, and the rest stay zero.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(static_cast<uint8_t>(result[i]), i < 44 ? i + 1 : 0) << i;
    EXPECT_EQ(Unscramble(Unscramble("password")), "password");
}

TEST(TempFiles, NewTempFileNameMakesAnEmptyFile) {
    std::string name = NewTempFileName();
    // Searching backwards from position 0 can match only there, so this tests that the name starts
    // with the folder.
    EXPECT_EQ(name.rfind(TempFolder(), 0), 0u);
    EXPECT_NE(name.find("abc"), std::string::npos);
    EXPECT_TRUE(os::FileExists(name));
    const std::string second = NewTempFileName();
    EXPECT_NE(second, name);
    os::RemoveFile(name);
    os::RemoveFile(second);
}

TEST(TempFiles, MemberNamesMustStayInTheTemporaryFolder) {
    for (const char* good : {"info.txt", "readme", "a..b.txt", ".hidden"}) EXPECT_TRUE(IsSafeFileName(good)) << good;
    // Besides both kinds of separator, a colon is refused: C:evil.txt has no backslash, yet it
    // names a file in the current folder of drive C.
    for (const char* bad : {"", ".", "..", "..\\evil.txt", "sub\\a.txt", "C:evil.txt", "c:\\x.txt", "\\x.txt", "a/b"})
        EXPECT_FALSE(IsSafeFileName(bad)) << bad;
}

TEST(SalesLink, AffiliateIdIsEncoded) {
    EXPECT_EQ(PercentEncode("Az09-_.~"), "Az09-_.~");
    EXPECT_EQ(PercentEncode("a b&id=2#x\xE9"), "a%20b%26id%3D2%23x%E9");
    std::string link = SalesLink("a&pid=1");
    EXPECT_NE(link.find("/x/qpp.cgi?adminid="), std::string::npos);
    // The & and = inside the id become %26 and %3D, so an id cannot smuggle in a pid parameter of
    // its own.
    EXPECT_NE(link.find("&id=a%26pid%3D1&pid="), std::string::npos);
    EXPECT_NE(SalesLink("").find("&id=&pid="), std::string::npos);
}

}  // namespace
