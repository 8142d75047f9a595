// The payload unit on Windows: the built runtime holds no marker word, the own file is read
// while the system holds it open, and writing moves to the program's folder.
#include <gtest/gtest.h>

#include "builder/PackageWriter.h"
#include "payload/Crc32c.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"
#include "tests/win/WinTestFolder.h"

namespace {

// The build tree as Wine sees it (its Z: drive is the Linux root).
std::string BuildTreePath(const std::string& relative) {
    std::string path = std::string("Z:") + TS_BINARY_DIR + "/" + relative;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

}  // namespace

TEST(PayloadWin, BuiltRuntimeHoldsNoSection) {
    const std::string runtime = BuildTreePath("app/trovesmith-sfx.exe");
    ASSERT_TRUE(os::FileExists(runtime)) << runtime;
    const std::string bytes = ReadWholeFile(runtime);
    TSectionImage image(bytes);
    EXPECT_EQ(image.SectionCount(), 0);
    EXPECT_EQ(bytes.find(StartMarker()), std::string::npos);
    EXPECT_EQ(bytes.find(EndMarker()), std::string::npos);
    EXPECT_NE(static_cast<uint8_t>(bytes[2]), 0) << "a fresh runtime is not branded";
}

TEST(PayloadWin, OwnImageReadsWhileTheFileIsHeldOpen) {
    os::File holder = os::File::OpenRead(os::ExeName(), os::Share::DenyNone);
    LoadOwnImage();
    EXPECT_EQ(ImageBuffer(), ReadWholeFile(os::ExeName()));
    EXPECT_EQ(HeaderByte(1), 'M');
    EXPECT_EQ(HeaderByte(2), 'Z');
    EXPECT_EQ(HeaderByte(3), static_cast<uint8_t>(ImageBuffer()[2]));
}

TEST(PayloadWin, WritingMakesTheProgramFolderCurrentAndCopiesTheImage) {
    WinTestFolder folder;
    os::SetCurrentDir(folder.Path());
    SaveBytesToFile("", "never.txt");
    EXPECT_EQ(os::CurrentDir() + "\\", folder.Path());
    LoadOwnImage();
    SaveImageToFile(folder.Path("copy.exe"));
    EXPECT_EQ(os::CurrentDir(), FolderOf(os::ExeName()));
    EXPECT_EQ(ReadFile(folder.Path("copy.exe")), ReadFile(os::ExeName()));
    EXPECT_FALSE(os::FileExists(folder.Path("never.txt")));
}

// The builder's index on the real runtime: the mark fits its header and the built package,
// mapped by the system, checks; a byte flipped in the runtime part or a cut-off file does not.
TEST(PayloadWin, IndexedPackageOfTheBuiltRuntimeChecks) {
    const std::string runtime = ReadWholeFile(BuildTreePath("app/trovesmith-sfx.exe"));
    PackageWriter writer(runtime, PackageLayout::Indexed);
    writer.AddSection("INFO.PAK", "info");
    writer.AddSection("<root>\\a.bin", "data with " + StartMarker() + " and " + EndMarker());
    const std::string package = writer.Release();
    WinTestFolder folder;
    WriteBytesToFile(package, folder.Path("package.exe"));
    TSectionImage image(os::MappedFile::OpenRead(folder.Path("package.exe")));
    EXPECT_EQ(image.Bytes(), package);
    ASSERT_TRUE(image.Indexed());
    EXPECT_EQ(image.ReadSection("<root>\\a.bin"), "data with " + StartMarker() + " and " + EndMarker());
    EXPECT_EQ(image.Check().condition, TPackageCondition::Intact);
    std::string flipped = package;
    flipped[runtime.size() / 2] ^= 1;
    EXPECT_EQ(TSectionImage(flipped).Check().condition, TPackageCondition::Damaged);
    EXPECT_EQ(TSectionImage(package.substr(0, runtime.size())).Check().condition, TPackageCondition::Damaged);
    if (Crc32cHasHardware()) {
        EXPECT_EQ(Crc32cHardware(0, package.data(), package.size()), Crc32cTable(0, package.data(), package.size()));
    }
}
