// The control texts' formats: the settings table shared by the builder's writer and the
// runtime's reader, the password list, and the bytes the runtime's line reader would not give
// back (CR, LF and Ctrl+Z).
#include <gtest/gtest.h>

#include <set>

#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "package/TextReader.h"
#include "package/Unscramble.h"

namespace {

// A value on every line that no other line has, so that a line read into the wrong field shows.
TSettingsRecord DistinctRecord() {
    return TSettingsRecord{
        .title = "Title text",
        .openAfterPath = "<root>\\open.txt",
        .siteLinkText = "Site link",
        .siteUrl = "https://site.example/",
        .affiliateId = "aff 7",
        .displayMode = 3,
        .extractToTemp = 1,
        .runAfter = 1,
        .runAfterCommand = "<root>\\setup.exe /q",
        .startUrl = "https://start.example/",
        .bannerSwitch = 1,
        .windowWidth = 811,
        .windowHeight = 613,
        .maximized = 1,
        .brandLabel = 0,
        .extractCaption = "Install",
        .useIcon = -5,
    };
}

TEST(SettingsTable, DescribesSeventeenLinesInFileOrderEachWithOnePlace) {
    TSettingsRecord record;
    // Pointers to members have no order to sort by, so the places are compared as addresses inside
    // one record.
    std::set<void*> places;
    for (int i = 0; i < kSettingsLineCount; ++i) {
        const TSettingsField& field = kSettingsFields[i];
        EXPECT_EQ(field.line, i + 1);
        const bool isText = field.kind == TSettingKind::Text;
        EXPECT_EQ(isText, field.text != nullptr) << field.line;
        // With the line above this requires exactly one of the two member pointers, the one that
        // matches the kind. The line below dereferences it.
        EXPECT_EQ(isText, field.number == nullptr) << field.line;
        void* place = isText ? static_cast<void*>(&(record.*field.text)) : static_cast<void*>(&(record.*field.number));
        // insert reports false for an address already in the set, which is how two lines sharing
        // one field are caught.
        EXPECT_TRUE(places.insert(place).second) << "line " << field.line << " shares its place";
    }
}

TEST(SettingsTable, WhatTheWriterWritesTheReaderReadsBackFieldByField) {
    const TSettingsRecord written = DistinctRecord();
    const std::string text = SettingsText(written);
    TTextReader reader(text);
    const std::vector<TSettingsRecord> read = ReadSettingsRecords(reader);
    ASSERT_EQ(read.size(), 1u) << "one record and no trailing empty line";
    // The reader must have used up the whole text: a line too many in the writer, or one too few
    // in the reader, would leave a remainder.
    EXPECT_EQ(reader.Position(), text.size());
    // Compared through the table first so that a failure names its field. The comparison of whole
    // records afterwards also covers a field that the table does not mention.
    for (const TSettingsField& field : kSettingsFields) {
        if (field.kind == TSettingKind::Text) EXPECT_EQ(read[0].*field.text, written.*field.text) << field.name;
        else EXPECT_EQ(read[0].*field.number, written.*field.number) << field.name;
    }
    EXPECT_EQ(read[0], written);
}

// Applying goes through the same table: each setter gets its own line's value.
struct AppliedSettings : TPackageSettingsTarget {
    TSettingsRecord values;
    // Counts the RecordDone calls, so the test can tell one finished record from none or several,
    // which the values alone would not show.
    int records = 0;
    void SetTitle(const std::string& t) override { values.title = t; }
    void SetOpenAfterPath(const std::string& t) override { values.openAfterPath = t; }
    void SetSiteLinkText(const std::string& t) override { values.siteLinkText = t; }
    void SetSiteUrl(const std::string& t) override { values.siteUrl = t; }
    void SetAffiliateId(const std::string& t) override { values.affiliateId = t; }
    void SetDisplayMode(int32_t v) override { values.displayMode = v; }
    // The two flag setters take a uint8_t while the other numbers arrive as int32_t; this is where
    // a flag is limited to 8 bits.
    void SetExtractToTemp(uint8_t v) override { values.extractToTemp = v; }
    void SetRunAfter(uint8_t v) override { values.runAfter = v; }
    void SetRunAfterCommand(const std::string& t) override { values.runAfterCommand = t; }
    void SetStartUrl(const std::string& t) override { values.startUrl = t; }
    void SetBannerSwitch(int32_t v) override { values.bannerSwitch = v; }
    void SetWindowWidth(int32_t v) override { values.windowWidth = v; }
    void SetWindowHeight(int32_t v) override { values.windowHeight = v; }
    void SetMaximized(int32_t v) override { values.maximized = v; }
    void SetBrandLabel(int32_t v) override { values.brandLabel = v; }
    void SetExtractCaption(const std::string& t) override { values.extractCaption = t; }
    void SetUseIcon(int32_t v) override { values.useIcon = v; }
    void RecordDone() override { ++records; }
};

TEST(SettingsTable, TheWindowsSettersGetTheWrittenValues) {
    TSettingsRecord written = DistinctRecord();
    // 0x101 is 257, whose low 8 bits are 1. A plain 1 could not show whether the upper bits are
    // dropped.
    written.extractToTemp = 0x101;  // flags keep their low 8 bits
    TTextReader reader(SettingsText(written));
    AppliedSettings applied;
    ReadPackageSettings(reader, applied);
    EXPECT_EQ(applied.records, 1);
    // The record now serves as the expected result, so the flag is set to what should arrive
    // before the two are compared.
    written.extractToTemp = 1;
    EXPECT_EQ(applied.values, written);
}

TEST(SettingsTable, TheWriterRefusesEveryTextTheReaderWouldCut) {
    const struct {
        std::string TSettingsRecord::*field;
        const char* value;
        const char* line;
    } cases[] = {
        {&TSettingsRecord::title, "A\x1A" "B", "line 1 "},
        {&TSettingsRecord::siteUrl, "http://x/\r", "line 4 "},
        {&TSettingsRecord::runAfterCommand, "a\nb", "line 9 "},
        {&TSettingsRecord::extractCaption, "\x1A", "line 16 "},
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so that only one field is bad and the line named must be
        // that field's.
        TSettingsRecord record = DistinctRecord();
        record.*c.field = c.value;
        try {
            SettingsText(record);
            ADD_FAILURE() << "accepted " << c.line;
        } catch (const EControlTextError& e) {
            EXPECT_NE(e.Message().find(c.line), std::string::npos) << e.Message();
        }
    }
}

TEST(ControlText, ReadsBackAsLineOnlyWithoutCrLfAndCtrlZ) {
    // The good texts include near misses: a zero byte inside the text, given with its length so
    // that it is kept, and 0x1B, the neighbour of Ctrl+Z.
    for (const std::string& good : std::vector<std::string>{"", "plain", "tab\there", std::string("nul\0inside", 10), "\x1B[2J", "\xE9t\xE9"})
        EXPECT_TRUE(ReadsBackAsLine(good)) << good;
    for (const char* bad : {"\r", "\n", "a\x1A", "\x1A", "two\r\nlines"}) EXPECT_FALSE(ReadsBackAsLine(bad)) << bad;
}

TEST(ControlText, LineNumbers) {
    const std::string text = "one\r\ntwo\nthree\rfour";
    EXPECT_EQ(LineNumberAt(text, 0), 1);
    EXPECT_EQ(LineNumberAt(text, 3), 1);   // the CR that ends line 1
    EXPECT_EQ(LineNumberAt(text, 5), 2);
    EXPECT_EQ(LineNumberAt(text, 9), 3);
    EXPECT_EQ(LineNumberAt(text, 15), 4);
}

// A password of 35 characters or more whose 35th is '9' scrambles to a Ctrl+Z there.
const std::string kCutPassword = std::string(34, 'p') + "9" + "tail";

TEST(PasswordList, ALongPasswordCanScrambleToCtrlZ) {
    EXPECT_EQ(Scramble(kCutPassword)[34], '\x1A');
    // What the runtime would make of it: the package password cut, the file password lost.
    const std::string raw = Scramble(kCutPassword) + "\r\n<root>\\a.txt\r\n" + Scramble("pw") + "\r\n";
    TTextReader reader(raw);
    std::string package;
    TStringList files, passwords;
    ReadPasswordFile(reader, package, files, passwords);
    EXPECT_NE(package, kCutPassword);
    EXPECT_EQ(files.Count(), 0);
    // Reading stops at the Ctrl+Z, so the position stays short of the end and the lines for a.txt
    // are never reached.
    EXPECT_LT(reader.Position(), raw.size());
}

TEST(PasswordList, TheWriterRefusesWhatTheReaderWouldNotReadBack) {
    // The control characters arise only by scrambling: as first characters, 0x0B becomes 0x0A (LF)
    // and 0x0C becomes 0x0D (CR). Section names are not scrambled, so there the Ctrl+Z is given
    // directly. The second file in the third case checks that the message names the right one.
    const struct {
        const char* what;
        std::string packagePassword;
        std::vector<TFilePassword> files;
        const char* message;
    } cases[] = {
        {"package password to Ctrl+Z", kCutPassword, {}, "the password of the package"},
        {"package password to LF", "\x0B", {}, "the password of the package"},
        {"file password to Ctrl+Z", "", {{"<root>\\a.txt", "ok"}, {"<root>\\b.txt", kCutPassword}}, "<root>\\b.txt"},
        {"file password to CR", "", {{"<root>\\c.txt", "\x0C"}}, "<root>\\c.txt"},  // 0x0C XOR 1
        {"section name with Ctrl+Z", "", {{"<root>\\a\x1A.txt", "ok"}}, "section name"},
    };
    for (const auto& c : cases) {
        try {
            PasswordText(c.packagePassword, c.files);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const EControlTextError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.Message();
        }
    }
    // The same length with '8' in the critical place gives 0x38 XOR 35 = 0x1B, which is harmless:
    // the character decides, not the length.
    EXPECT_TRUE(PasswordProblem(kCutPassword.substr(0, 34) + "8").empty());
    EXPECT_FALSE(PasswordProblem(kCutPassword).empty());
}

TEST(PasswordList, WhatTheWriterWritesTheReaderReadsBack) {
    const std::string longPassword = std::string(300, 'x');
    // 300 characters go past the 255 positions a single byte can count, and the empty password
    // must still take up its own line, or names and passwords would fall out of step.
    const std::vector<TFilePassword> files = {{"<root>\\a.txt", "one"}, {"<root>\\b\\c.txt", longPassword}, {"<root>\\d", ""}};
    TTextReader reader(PasswordText("package pw", files));
    std::string package;
    TStringList names, passwords;
    ReadPasswordFile(reader, package, names, passwords);
    EXPECT_EQ(package, "package pw");
    ASSERT_EQ(names.Count(), 3);
    // The two lists run in parallel: the password at an index belongs to the name at the same
    // index.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i], files[i].first);
        EXPECT_EQ(passwords[i], files[i].second);
    }
}

}  // namespace
