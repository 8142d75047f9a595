// Package loading as one value: well-formed and damaged packages, read without any window, as
// the main window, the silent run and the run's package take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"
#include "builder/BlockWriter.h"
#include "builder/PackageWriter.h"
#include "extraction/ExtractionRun.h"
#include "package/ControlSections.h"
#include "package/PackageLoading.h"
#include "package/PackageSettings.h"
#include "package/PasswordFile.h"
#include "payload/ImageSectionSource.h"
#include "tests/unit/MinimalProgram.h"

namespace {

using package::TLoadedPackage;
using package::TLoadFailure;

// The loading tests never look at the member name, so one fixed name serves each section; what the
// section holds is set by the data alone.
std::string Member(const std::string& data) { return SingleMemberArchive({"member.txt", data}); }

// The base settings record of these tests. Its 0x100 is written to the text as the decimal line
// "256", which the damage table below searches for, so changing that field also breaks the case
// that puts letters on that line.
TSettingsRecord Settings() {
    TSettingsRecord record;
    record.title = "Title";
    record.openAfterPath = "<root>\\readme.txt";
    record.extractToTemp = 0x100;  // the low 8 bits count: off
    record.runAfter = 1;
    record.runAfterCommand = "setup.exe";
    record.extractCaption = "Unpack";
    return record;
}

// A package of every control section the runtime reads, and two files.
struct Sections {
    // The order is part of the fixture. Tests address entries by position: index 3 is the settings
    // section, an insert at begin() + 3 lands between passwords and settings, and one at end() - 1
    // lands just before the last file. Expected walks repeat this order too, so a new entry in the
    // middle means going through those places.
    std::vector<std::pair<std::string, std::string>> list = {
        {package::kDocumentSection, Member("<html>document</html>")},
        {package::kIconSection, Member("icon bytes")},
        {package::kPasswordSection, Member(PasswordText("secret", {{"<root>\\b.txt", "bee"}}))},
        {package::kInfoSection, Member(SettingsText(Settings()))},
        {package::kShortcutSection, Member("")},
        {"<root>\\a.txt", Member("a")},
        {"<root>\\b.txt", Member("b")},
    };
    // Replaces the data in place and so keeps the section's position. A name that is not in the
    // list changes nothing and raises nothing, so a mistyped name would leave the package whole.
    void Set(const std::string& name, const std::string& data) {
        for (auto& [n, d] : list)
            if (n == name) d = data;
    }
};

// Sections are written in list order, which is the order the loader's Sections and Walked are
// compared against. Names may repeat or be unknown here; the helper checks nothing, which lets the
// tests build odd packages.
std::string Package(const Sections& sections, PackageLayout layout = PackageLayout::Plain) {
    PackageWriter writer(MinimalRuntime(), layout);
    for (const auto& [name, data] : sections.list) writer.AddSection(name, data);
    return writer.Release();
}

// The image and the source exist only inside this call, so callers examine the returned package
// after both are gone.
TLoadedPackage Load(const std::string& bytes) {
    TSectionImage image(bytes);
    TImageSectionSource source(image);
    return package::LoadPackage(source);
}

// Copies the list into a vector, so that a whole list can be compared with an expected one, order
// and length included, and printed when it differs.
std::vector<std::string> List(const TStringList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

// What is left to walk once loading has succeeded: document, icon, passwords and settings have
// been consumed, while the shortcut section stays in front of the files.
const std::vector<std::string> kFilesAndShortcuts = {"SHORTCUT.PAK", "<root>\\a.txt", "<root>\\b.txt"};

// The same sections are written in both layouts and have to load to the same values, so the
// expectations stand once inside the loop.
TEST(PackageLoading, WellFormedPackageReadsWhole) {
    for (const PackageLayout layout : {PackageLayout::Plain, PackageLayout::Indexed}) {
        const TLoadedPackage loaded = Load(Package(Sections(), layout));
        EXPECT_EQ(loaded.Failure, TLoadFailure::None);
        EXPECT_TRUE(loaded.Extractable());
        EXPECT_TRUE(loaded.Branded);
        EXPECT_EQ(loaded.Encoding, text::Encoding::Ansi);
        // Without the encoding mark a package gets WhenGiven; the marked package in a later test
        // gets Always.
        EXPECT_EQ(loaded.StoredCheck, TStoredCheck::WhenGiven);
        // Sections keeps all names, here five control sections and two files, whereas Walked holds
        // just the three that remain for the run.
        EXPECT_EQ(loaded.Sections.size(), 7u);
        EXPECT_EQ(loaded.Walked, kFilesAndShortcuts);
        EXPECT_EQ(loaded.Document, "<html>document</html>");
        EXPECT_EQ(loaded.Icon, "icon bytes");
        EXPECT_EQ(loaded.PackagePassword, "secret");
        EXPECT_EQ(List(loaded.ProtectedFiles), std::vector<std::string>{"<root>\\b.txt"});
        EXPECT_EQ(List(loaded.FilePasswords), std::vector<std::string>{"bee"});
        // One record gives exactly kSettingsLineCount lines; the damage tests compare against
        // smaller counts to see how far reading came.
        EXPECT_EQ(loaded.Settings.size(), static_cast<size_t>(kSettingsLineCount));
        // There is no cipher section in the fixture, so no keys may appear.
        EXPECT_FALSE(loaded.Keys);
        EXPECT_FALSE(loaded.HasLicence);
    }
}

// The run's package is the loaded one: the settings that shape a run, the last record winning.
TEST(PackageLoading, RunPackageFollowsTheLoadedOne) {
    Sections sections;
    // The second record starts as a copy of the first, so only the two fields changed below can
    // show which record won. The first has 256 for the temp switch, whose low 8 bits are 0, and
    // the second has 1; ExtractToTemp is therefore true only if the second record is taken.
    TSettingsRecord second = Settings();
    second.openAfterPath = "<root>\\second.txt";
    second.extractToTemp = 1;
    // Two records simply follow each other in one settings text; there is no separator between
    // them.
    sections.Set(package::kInfoSection, Member(SettingsText(Settings()) + SettingsText(second)));
    const TLoadedPackage loaded = Load(Package(sections));
    ASSERT_EQ(loaded.Failure, TLoadFailure::None);
    const TRunPackage run = RunPackageOf(loaded, "C:\\Temp\\");
    EXPECT_EQ(run.Sections, loaded.Sections);
    EXPECT_EQ(run.Walked, kFilesAndShortcuts);
    EXPECT_EQ(run.PackagePassword, "secret");
    EXPECT_EQ(List(run.ProtectedFiles), std::vector<std::string>{"<root>\\b.txt"});
    EXPECT_EQ(run.OpenAfterPath, "<root>\\second.txt");
    EXPECT_TRUE(run.ExtractToTemp);
    EXPECT_TRUE(run.RunAfter);
    EXPECT_EQ(run.RunAfterCommand, "setup.exe");
    EXPECT_EQ(run.TempFolder, "C:\\Temp\\");
}

// The caller is told before any section is read: the user learns it before the package is looked into.
TEST(PackageLoading, UnbrandedImageIsToldBeforeAnySectionIsRead) {
    // Counts the reads and passes each one on to the real source, so loading runs as usual while
    // the test can see when the first section was touched.
    struct TCountingSource final : TImageSectionSource {
        using TImageSectionSource::TImageSectionSource;
        std::string_view Data(std::string_view name) override {
            ++reads;
            return TImageSectionSource::Data(name);
        }
        int reads = 0;
    };
    std::string bytes = Package(Sections());
    // Changing the third byte is the only difference from the whole package. Branded turns false,
    // yet loading goes on and still finds the password, so a missing brand is reported and is not
    // a failure.
    bytes[2] = 1;
    TSectionImage image(bytes);
    TCountingSource source(image);
    // Starts at -1 so that a callback that never ran cannot pass for one that ran after zero
    // reads.
    int readsWhenTold = -1;
    const TLoadedPackage loaded = package::LoadPackage(source, {}, [&] { readsWhenTold = source.reads; });
    EXPECT_EQ(readsWhenTold, 0);
    // Shows that the counter is really wired into loading; without it, the zero above could also
    // come from a source whose reads are not counted.
    EXPECT_GT(source.reads, 0);
    EXPECT_FALSE(loaded.Branded);
    EXPECT_EQ(loaded.Failure, TLoadFailure::None);
    EXPECT_EQ(loaded.PackagePassword, "secret");
}

TEST(PackageLoading, UtfEightMarkTakesTheEncodingAndLeavesTheWalk) {
    Sections sections;
    // The mark goes in first and holds its bare text, not an archive as the other control sections
    // do. It stays in Sections but is taken out of Walked, and it switches the stored check from
    // WhenGiven to Always.
    sections.list.insert(sections.list.begin(), {package::kTextEncodingSection, std::string(package::kTextEncodingData)});
    const TLoadedPackage loaded = Load(Package(sections, PackageLayout::Indexed));
    EXPECT_EQ(loaded.Failure, TLoadFailure::None);
    EXPECT_EQ(loaded.Encoding, text::Encoding::Utf8);
    EXPECT_EQ(loaded.StoredCheck, TStoredCheck::Always);
    EXPECT_EQ(loaded.Sections.front(), package::kTextEncodingSection);
    EXPECT_EQ(loaded.Walked, kFilesAndShortcuts);
}

// Damage: where loading stops, what it names, and what it read before.
TEST(PackageLoading, DamagedPackagesStopWhereTheDamageIs) {
    // An empty section or password means that the loaded value must be empty as well. An empty
    // error is different: it leaves the wording open, and the loop then only checks whether there
    // is a text at all.
    struct Case {
        const char* what;
        // A function instead of finished bytes, so each package is built inside the loop under its
        // own trace, and a failure while building is reported with the case's name.
        std::function<std::string()> make;
        TLoadFailure failure;
        const char* section;     // the damaged section, if one is named
        const char* error;       // the message of what reading it raised
        size_t settingsLines;    // settings lines read before the damage
        const char* password;    // the package password, when read
        std::vector<std::string> walked;
    };
    // These lists show how far the walk had come. The damaged section itself is already gone from
    // Walked, and the sections behind it are still there: damage in the icon leaves the list from
    // PASSWORD.PAK on, damage in the cipher section the one from INFO.PAK on.
    const std::vector<std::string> fromPassword = {"PASSWORD.PAK", "INFO.PAK", "SHORTCUT.PAK", "<root>\\a.txt",
                                                   "<root>\\b.txt"};
    const std::vector<std::string> fromInfo = {"SHORTCUT.PAK", "<root>\\a.txt", "<root>\\b.txt"};
    const std::vector<std::string> fromCipher = {"INFO.PAK", "SHORTCUT.PAK", "<root>\\a.txt", "<root>\\b.txt"};
    const Case cases[] = {
        {"digests do not match", [] {
             // The exclusive or always changes the byte, whatever its value. Loading then stops
             // before any section is walked, so section, password and Walked are all expected to
             // be empty.
             std::string bytes = Package(Sections(), PackageLayout::Indexed);
             bytes[bytes.size() / 2] ^= 0x40;
             return bytes;
         }, TLoadFailure::DamagedImage, "", "", 0, "", {}},
        {"mark with other data", [] {
             // "UTF-7" is not the text a mark must hold. The failure names the section but gives
             // no error text, since nothing was raised while reading it, and the walk stays empty
             // because the encoding of the names is unsettled.
             Sections s;
             s.list.insert(s.list.begin(), {package::kTextEncodingSection, "UTF-7"});
             return Package(s);
         }, TLoadFailure::DamagedMark, "UTF8.PAK", "", 0, "", {}},
        {"document not an archive", [] {
             Sections s;
             s.Set(package::kDocumentSection, "not an archive at all");
             return Package(s);
         }, TLoadFailure::DamagedSection, "DOCUMENT.PAK", "Can't recognize compressed file header", 0, "",
         {"ICON.PAK", "PASSWORD.PAK", "INFO.PAK", "SHORTCUT.PAK", "<root>\\a.txt", "<root>\\b.txt"}},
        {"icon archive empty", [] {
             // The section is present with zero bytes, which gives the message about an empty
             // section and not the one about an unknown header.
             Sections s;
             s.Set(package::kIconSection, "");
             return Package(s);
         }, TLoadFailure::DamagedSection, "ICON.PAK", "The section is empty", 0, "", fromPassword},
        {"letter on an integer line", [] {
             Sections s;
             std::string text = SettingsText(Settings());
             // The temp switch 0x100 stands as "256" on the seventh line. Replacing its three
             // characters leaves six good lines before it, hence the expected count of 6. If the
             // fixture no longer held 256, find would return npos and replace would throw
             // std::out_of_range.
             const size_t line7 = text.find("256\r\n");
             text.replace(line7, 3, "abc");
             s.Set(package::kInfoSection, Member(text));
             return Package(s);
         }, TLoadFailure::DamagedSection, "INFO.PAK", "Invalid numeric format", 6, "secret", fromInfo},
        {"control section in other capitals", [] {
             Sections s;
             // The walk still takes "info.pak" for the settings section and drops it, but reading
             // under the name INFO.PAK finds no data. The result is an empty section under the
             // usual name, not a file called info.pak.
             s.list[3].first = "info.pak";
             return Package(s);
         }, TLoadFailure::DamagedSection, "INFO.PAK", "The section is empty", 0, "secret", fromInfo},
        {"cipher section of no known form", [] {
             Sections s;
             // Placed behind the passwords and before the settings, so the password is expected to
             // be read while no settings line is.
             s.list.insert(s.list.begin() + 3, {package::kCipherSection, "garbage"});
             return Package(s);
         }, TLoadFailure::DamagedSection, "CIPHER.PAK", "", 0, "secret", fromCipher},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TLoadedPackage loaded = Load(c.make());
        EXPECT_EQ(loaded.Failure, c.failure);
        EXPECT_FALSE(loaded.Extractable());
        EXPECT_EQ(loaded.DamagedSection, c.section);
        // An empty expected text skips the comparison; the check after it still requires some
        // message for a damaged section.
        if (*c.error) {
            EXPECT_EQ(loaded.ErrorText, c.error);
        }
        // The two texts exclude each other: ErrorText is filled exactly for a damaged section and
        // DamageText exactly for a damaged image. A damaged mark has neither.
        EXPECT_EQ(!loaded.ErrorText.empty(), c.failure == TLoadFailure::DamagedSection);
        EXPECT_EQ(loaded.DamageText.empty(), c.failure != TLoadFailure::DamagedImage);
        EXPECT_EQ(loaded.Settings.size(), c.settingsLines);
        EXPECT_EQ(loaded.PackagePassword, c.password);
        EXPECT_EQ(loaded.Walked, c.walked);
    }
}

// The builder's check reads on past damage: every damaged control section is named, the first
// damage is the failure, and what lies behind it is read as a run would read a whole package.
TEST(PackageLoading, ReadingOnNamesEveryDamageAndReadsTheRest) {
    using package::TSectionDamage;
    struct Case {
        const char* what;
        std::function<std::string()> make;
        TLoadFailure failure;
        // Holds only control sections that failed to read. A digest mismatch or a wrong mark is a
        // failure of the package with no entry here, so those cases expect an empty list.
        std::vector<std::string> damaged;  // the control sections that do not read, in reading order
        text::Encoding encoding;
        const char* password;  // read behind the damage
        bool settings;         // the settings read whole
        bool keys;
    };
    // Puts the cipher section at index 3, after document, icon and passwords, so the settings
    // behind it show whether reading went on.
    const auto cipherAfterPasswords = [](Sections& s, const std::string& cipher) {
        s.list.insert(s.list.begin() + 3, {package::kCipherSection, cipher});
    };
    const Case cases[] = {
        {"digests do not match", [] {
             std::string bytes = Package(Sections(), PackageLayout::Indexed);
             // All control sections are still expected to read here, so the fixture depends on the
             // middle byte lying where its change breaks none of them. Adding or resizing sections
             // can shift that point.
             bytes[bytes.size() / 2] ^= 0x40;
             return bytes;
         }, TLoadFailure::DamagedImage, {}, text::Encoding::Ansi, "secret", true, false},
        {"mark with other data: a plain package's names", [] {
             Sections s;
             s.list.insert(s.list.begin(), {package::kTextEncodingSection, "UTF-7"});
             return Package(s);
         }, TLoadFailure::DamagedMark, {}, text::Encoding::Ansi, "secret", true, false},
        {"document and cipher section damaged", [&] {
             // Two damages in one package: both must be listed in reading order, and the first
             // one, the document, supplies DamagedSection and ErrorText.
             Sections s;
             s.Set(package::kDocumentSection, "not an archive at all");
             cipherAfterPasswords(s, "garbage");
             return Package(s);
         }, TLoadFailure::DamagedSection, {"DOCUMENT.PAK", "CIPHER.PAK"}, text::Encoding::Ansi, "secret", true, false},
        {"passwords damaged, settings behind them read", [] {
             // With the password section unreadable the password stays empty, but the settings
             // that come after it must be complete.
             Sections s;
             s.Set(package::kPasswordSection, "");
             return Package(s);
         }, TLoadFailure::DamagedSection, {"PASSWORD.PAK"}, text::Encoding::Ansi, "", true, false},
        {"whole", [] { return Package(Sections()); }, TLoadFailure::None, {}, text::Encoding::Ansi, "secret", true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept in a variable because two images are opened over the same bytes, one for reading on
        // and one for stopping.
        const std::string bytes = c.make();
        TSectionImage image(bytes);
        TImageSectionSource source(image);
        std::vector<TSectionDamage> damage;
        // Passing the damage list is what makes loading read on; the same call without it, at the
        // end of the loop, stops at the first damage.
        const TLoadedPackage loaded = package::LoadPackage(source, {}, {}, &damage);
        EXPECT_EQ(loaded.Failure, c.failure);
        std::vector<std::string> damaged;
        for (const TSectionDamage& unread : damage) {
            damaged.push_back(unread.section);
            // Each entry carries a message, also the garbage cipher section, whose wording the
            // table does not fix.
            EXPECT_FALSE(unread.error.empty());
        }
        EXPECT_EQ(damaged, c.damaged);
        if (!c.damaged.empty()) {
            EXPECT_EQ(loaded.DamagedSection, c.damaged.front());
            EXPECT_EQ(loaded.ErrorText, damage.front().error);
        }
        EXPECT_EQ(loaded.Encoding, c.encoding);
        EXPECT_EQ(loaded.PackagePassword, c.password);
        EXPECT_EQ(loaded.Settings.size(), c.settings ? static_cast<size_t>(kSettingsLineCount) : 0u);
        EXPECT_EQ(loaded.Icon, "icon bytes");
        // After reading on, the walk ends as for a whole package: damaged control sections and the
        // mark have left it, so neither is mistaken for a file.
        EXPECT_EQ(loaded.Walked, kFilesAndShortcuts);
        EXPECT_EQ(static_cast<bool>(loaded.Keys), c.keys);
        // A run stops at the same damage, with the same failure.
        TSectionImage again(bytes);
        TImageSectionSource stopping(again);
        EXPECT_EQ(package::LoadPackage(stopping).Failure, c.failure);
    }
}

TEST(PackageLoading, SettingsApplyInOrderWithARecordEnd) {
    // Records just title, temp switch, caption and record end. These are enough to show the order
    // within a record and where it closes; the other setters are empty only because the interface
    // requires them.
    struct TRecorder final : TPackageSettingsTarget {
        std::vector<std::string> calls;
        void SetTitle(const std::string& t) override { calls.push_back("title " + t); }
        void SetOpenAfterPath(const std::string&) override {}
        void SetSiteLinkText(const std::string&) override {}
        void SetSiteUrl(const std::string&) override {}
        void SetAffiliateId(const std::string&) override {}
        void SetDisplayMode(int32_t) override {}
        // The parameter has 8 bits, so the stored 256 arrives as 0 and is recorded as "temp 0".
        void SetExtractToTemp(uint8_t v) override { calls.push_back("temp " + std::to_string(v)); }
        void SetRunAfter(uint8_t) override {}
        void SetRunAfterCommand(const std::string&) override {}
        void SetStartUrl(const std::string&) override {}
        void SetBannerSwitch(int32_t) override {}
        void SetWindowWidth(int32_t) override {}
        void SetWindowHeight(int32_t) override {}
        void SetMaximized(int32_t) override {}
        void SetBrandLabel(int32_t) override {}
        void SetExtractCaption(const std::string& t) override { calls.push_back("caption " + t); }
        void SetUseIcon(int32_t) override {}
        void RecordDone() override { calls.push_back("done"); }
    } recorder;
    Sections sections;
    // The extra line break is one empty line, which opens a second record with an empty title. The
    // lines it lacks arrive as 0 or empty text, and the record is still closed with its own
    // "done".
    sections.Set(package::kInfoSection, Member(SettingsText(Settings()) + "\r\n"));  // a second, empty record
    package::ApplySettings(Load(Package(sections)).Settings, recorder);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"title Title", "temp 0", "caption Unpack", "done", "title ",
                                                        "temp 0", "caption ", "done"}));
}

}  // namespace

// The files of a block stand where the block does, in every list, each found again by name; a
// section named like a block whose archive is none stays a section of its own.
TEST(PackageLoading, FilesOfABlockTakeItsPlace) {
    // Builds an archive with one member per name. The data repeat the name, so the members of a
    // block differ from one another.
    auto block = [](const std::vector<std::string>& names) {
        std::vector<ArchiveMemberSource> files;
        for (const std::string& name : names) files.push_back({name, "data of " + name, 0x21210000, 0x20, MemberMethod::Zstd, 0, 3});
        return BlockArchive(files);
    };
    // The expected walk names only what stands in the block's place. blockFiles is 0 when the
    // section was not opened as a block and therefore appears under its own name.
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> walked;  // after SHORTCUT.PAK and <root>\a.txt, before <root>\b.txt
        size_t blockFiles;
        std::vector<std::string> unreadable;
    };
    // An archive with a single file and data that are no archive both remain the section
    // "<block>000001". In the last case the byte 0xFF is replaced by U+FFFD, written EF BF BD; the
    // file still counts and keeps its place, and its replaced name is also listed as unreadable.
    const Case cases[] = {
        {"a block", block({"<root>\\x\\one.txt", "<root>\\two.txt"}), {"<root>\\x\\one.txt", "<root>\\two.txt"}, 2, {}},
        {"an archive of one file", Member("m"), {"<block>000001"}, 0, {}},
        {"no archive", "not an archive at all", {"<block>000001"}, 0, {}},
        {"a name that is not UTF-8", block({"<root>\\ok.txt", "<root>\\bad\xFF.txt"}),
         {"<root>\\ok.txt", "<root>\\bad\xEF\xBF\xBD.txt"}, 2, {"<root>\\bad\xEF\xBF\xBD.txt"}},
    };
    for (const Case& c : cases) {
        Sections sections;
        sections.list.insert(sections.list.begin(), {package::kTextEncodingSection, std::string(package::kTextEncodingData)});
        // Inserted before the last file, so the files of the block have neighbours on both sides
        // and a list that appended them at the end would be noticed.
        sections.list.insert(sections.list.end() - 1, {"<block>000001", c.data});
        const TLoadedPackage loaded = Load(Package(sections, PackageLayout::Indexed));
        ASSERT_EQ(loaded.Failure, TLoadFailure::None) << c.what;
        std::vector<std::string> walked = {"SHORTCUT.PAK", "<root>\\a.txt"};
        walked.insert(walked.end(), c.walked.begin(), c.walked.end());
        walked.push_back("<root>\\b.txt");
        EXPECT_EQ(loaded.Walked, walked) << c.what;
        EXPECT_EQ(loaded.BlockFiles.size(), c.blockFiles) << c.what;
        EXPECT_EQ(loaded.UnreadableNames, c.unreadable) << c.what;
        // WalkedBlockFiles runs parallel to Walked, one entry per name. The sizes are asserted
        // first because the loop indexes both with the same i.
        ASSERT_EQ(loaded.WalkedBlockFiles.size(), loaded.Walked.size()) << c.what;
        for (size_t i = 0; i < loaded.Walked.size(); ++i) {
            const int32_t index = loaded.WalkedBlockFiles[i];
            // Positions 0 and 1 are SHORTCUT.PAK and a.txt, so block files start at 2. With two of
            // them, i = 2 and 3 are members 0 and 1, and i = 4 is b.txt again, whose index must be
            // negative.
            const bool inBlock = i >= 2 && i < 2 + c.blockFiles;
            ASSERT_EQ(index >= 0, inBlock) << c.what << ", " << loaded.Walked[i];
            // The negative index of an ordinary section must not reach the cast below, which would
            // turn it into a huge position.
            if (!inBlock) continue;
            const package::TBlockFile& file = loaded.BlockFiles[static_cast<size_t>(index)];
            EXPECT_EQ(file.Name, loaded.Walked[i]) << c.what;
            EXPECT_EQ(file.Block, "<block>000001") << c.what;
            EXPECT_EQ(file.Member, i - 2) << c.what;
        }
        const TRunPackage run = RunPackageOf(loaded, "C:\\Temp\\");
        EXPECT_EQ(run.BlockFiles.size(), c.blockFiles) << c.what;
        EXPECT_NE(std::find(loaded.Sections.begin(), loaded.Sections.end(), c.walked.front()), loaded.Sections.end())
            << c.what << ": the destination dialog lists the files";
    }
}
