// A package with the UTF-8 mark stores each 0xB6 of a section name (the name's terminator, and a
// byte of many letters) as 0xFF; whoever reads the package by the mark sees the real names and
// finds the data by them, while a package without the mark reads its 0xFF as 0xFF.
#include <gtest/gtest.h>

#include "extraction/Archive.h"
#include "builder/PackageBuilder.h"
#include "builder/PackageVerifier.h"
#include "builder/PackageWriter.h"
#include "package/ControlMember.h"
#include "package/ControlSections.h"
#include "package/SectionNameForm.h"
#include "payload/ExeMod.h"
#include "tests/unit/MinimalProgram.h"
#include "tests/unit/TestFolder.h"
#include "package/PackageLoading.h"
#include "payload/ImageSectionSource.h"

namespace {

const std::string kGroesse = "<root>\\Gr\xC3\xB6\xC3\x9F" "e.txt";  // Größe.txt: ö is C3 B6
const std::string kZhuk = "<root>\\\xD0\xB6\xD1\x83\xD0\xBA.txt";    // жук.txt: ж is D0 B6
const std::string kJian = "<root>\\\xE4\xBB\xB6.txt";                 // 件.txt: E4 BB B6

std::vector<std::string> Names(const TSectionImage& image) {
    std::vector<std::string> names;
    for (int32_t n = 1; n <= image.SectionCount(); ++n) names.push_back(image.SectionName(n));
    return names;
}

// The expanded data of a one-member section, found by the name given.
std::string Expanded(const TSectionImage& image, const std::string& section) {
    TCodecState state;
    return ExpandControlMember(image.ReadSection(section), state);
}

}  // namespace

TEST(SectionNameForm, EachB6IsStoredAsFfAndBackAtTheSameLength) {
    const struct {
        const char* what;
        std::string real, stored;
    } cases[] = {
        {"ASCII", "<root>\\a.txt", "<root>\\a.txt"},
        {"empty", "", ""},
        {"o umlaut", kGroesse, "<root>\\Gr\xC3\xFF\xC3\x9F" "e.txt"},
        {"Cyrillic zhe", kZhuk, "<root>\\\xD0\xFF\xD1\x83\xD0\xBA.txt"},
        {"CJK", kJian, "<root>\\\xE4\xBB\xFF.txt"},
        {"every one", "\xB6\xC3\xB6\xB6", "\xFF\xC3\xFF\xFF"},
        {"a letter without B6", "\xD0\x96.txt", "\xD0\x96.txt"},  // Ж is D0 96
    };
    for (const auto& c : cases) {
        EXPECT_EQ(package::StoredSectionName(c.real), c.stored) << c.what;
        EXPECT_EQ(package::SectionNameFromStored(c.stored), c.real) << c.what;
    }
}

TEST(SectionNameForm, MarkedPackageFromADescriptionListsVerifiesAndReadsRealNames) {
    TestFolder folder;
    WriteFile("g.txt", "groesse");
    WriteFile("z.txt", "zhuk");
    WriteFile("j.txt", "jian");
    const std::string description =
        "[package]\nopen-after = " + kZhuk + "\nencryption = none\nsolid = no\n"
        "[file]\npath = Gr\xC3\xB6\xC3\x9F" "e.txt\nsource = g.txt\npassword = pw\n"
        "[file]\npath = \xD0\xB6\xD1\x83\xD0\xBA.txt\nsource = z.txt\n"
        "[file]\npath = \xE4\xBB\xB6.txt\nsource = j.txt\n"
        "[shortcut]\ntarget = " + kJian + "\nlocation = Desktop\nname = \xE4\xBB\xB6\n";
    const std::string bytes = BuildPackage(ParseDescription(description, "p.pkg"), ".", MinimalRuntime());

    // Both places a section holds its name have the stored form (the control texts keep the real).
    for (const std::string& real : {kGroesse, kZhuk, kJian}) {
        const std::string stored = package::StoredSectionName(real);
        EXPECT_NE(bytes.find("SO!#" + stored + "\xB6"), std::string::npos) << stored;
        EXPECT_NE(bytes.find("EO!#" + stored), std::string::npos) << stored;
        EXPECT_EQ(bytes.find("O!#" + real), std::string::npos) << real;
    }

    TSectionImage image(bytes);
    ASSERT_TRUE(image.Indexed());
    EXPECT_EQ(TakeTextEncodingMark(image), text::Encoding::Utf8);
    EXPECT_EQ(Names(image), (std::vector<std::string>{"UTF8.PAK", "PASSWORD.PAK", "INFO.PAK", "SHORTCUT.PAK", kGroesse,
                                                      kZhuk, kJian}));
    EXPECT_EQ(Expanded(image, kGroesse), "groesse");
    EXPECT_EQ(Expanded(image, kZhuk), "zhuk");
    EXPECT_EQ(Expanded(image, kJian), "jian");
    EXPECT_EQ(image.SectionData(package::StoredSectionName(kZhuk)), "") << "a name holding 0xFF is no UTF-8 name";

    const std::vector<std::string> problems = VerifyPackage(bytes);
    EXPECT_TRUE(problems.empty()) << problems.front();

    // The running program: once the mark is read, every name it meets is the real one.
    UseImage(bytes);
    TImageSectionSource source(ProcessImage());
    const package::TLoadedPackage loaded = package::LoadPackage(source);
    EXPECT_EQ(loaded.Encoding, text::Encoding::Utf8);
    const std::vector<std::string>& names = loaded.Sections;
    EXPECT_EQ(names, Names(image));
    for (int32_t n = 1; n <= SectionCount(); ++n) EXPECT_EQ(SectionName(n), names[static_cast<size_t>(n) - 1]);
    EXPECT_EQ(SectionData(kJian), image.SectionData(kJian));
    UseImage("");
}

// A package without the mark is read as it always was, in either layout; the same sections
// behind the mark read their 0xFF as 0xB6.
TEST(SectionNameForm, OnlyTheMarkMakesFfStandForB6) {
    const std::string withFf = "<root>\\a\xFF.txt", withB6 = "<root>\\a\xB6.txt";
    for (const PackageLayout layout : {PackageLayout::Plain, PackageLayout::Indexed}) {
        for (const bool marked : {false, true}) {
            SCOPED_TRACE(std::string(layout == PackageLayout::Plain ? "plain" : "indexed") + (marked ? ", marked" : ""));
            PackageWriter writer(MinimalRuntime(), layout);
            if (marked) writer.AddSection(package::kTextEncodingSection, package::kTextEncodingData);
            writer.AddSection(withFf, "data");
            TSectionImage image(writer.Release());
            EXPECT_EQ(TakeTextEncodingMark(image), marked ? text::Encoding::Utf8 : text::Encoding::Ansi);
            EXPECT_EQ(image.SectionName(image.SectionCount()), marked ? withB6 : withFf);
            EXPECT_EQ(image.SectionData(withFf), marked ? "" : "data");
            EXPECT_EQ(image.SectionData(withB6), marked ? "data" : "");
            image.Assign(image.Release());  // other bytes: the form is the plain one again
            EXPECT_EQ(image.SectionName(image.SectionCount()), withFf);
        }
    }
}

// The running program holds every name as UTF-8: a plain package's converted from the ANSI code
// page (Windows-1252 in this build) once, as it is read, a marked package's as they are. A name
// that cannot be represented (here: a marked package's bytes that are not UTF-8) is shown, but
// finds no data and is listed, so that the run refuses it rather than write a look-alike.
TEST(SectionNameForm, TheProgramReadsEveryNameAsUtf8OnceAndRefusesWhatItCannotRepresent) {
    const std::string cafeAnsi = "<root>\\caf\xE9.txt", cafe = "<root>\\caf\xC3\xA9.txt";
    const std::string broken = "<root>\\bro\xC3(ken.txt";
    for (const PackageLayout layout : {PackageLayout::Plain, PackageLayout::Indexed}) {
        SCOPED_TRACE(layout == PackageLayout::Plain ? "plain layout" : "indexed layout");
        PackageWriter plain(MinimalRuntime(), layout);
        plain.AddSection("INFO.PAK", "info");
        plain.AddSection(cafeAnsi, "cafe");
        TSectionImage image(plain.Release());
        image.UseProgramNames(text::Encoding::Ansi);
        EXPECT_EQ(Names(image), (std::vector<std::string>{"INFO.PAK", cafe}));
        EXPECT_EQ(image.SectionData(cafe), "cafe");
        EXPECT_EQ(image.SectionData("INFO.PAK"), "info");
        EXPECT_EQ(image.SectionData(cafeAnsi), "") << "the stored bytes are no name of the program's";
        EXPECT_FALSE(image.Unreadable(2));

        PackageWriter marked(MinimalRuntime(), layout);
        marked.AddSection(package::kTextEncodingSection, package::kTextEncodingData);
        marked.AddSection(broken, "broken");
        marked.AddSection(package::StoredSectionName(kZhuk), "zhuk");
        TSectionImage utf8(marked.Release());
        utf8.UseProgramNames(text::Encoding::Utf8);
        EXPECT_EQ(utf8.SectionName(3), kZhuk);
        EXPECT_EQ(utf8.SectionData(kZhuk), "zhuk");
        EXPECT_TRUE(utf8.Unreadable(2));
        EXPECT_FALSE(utf8.Unreadable(3));
        EXPECT_EQ(utf8.SectionName(2), "<root>\\bro\xEF\xBF\xBD(ken.txt");
        EXPECT_EQ(utf8.SectionData(utf8.SectionName(2)), "");
        EXPECT_EQ(utf8.SectionData(broken), "");
    }
}
