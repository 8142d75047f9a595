// The payload unit on Windows: the built runtime holds no marker word, the own file is read
// while the system holds it open, and writing moves to the program's folder.
#include <gtest/gtest.h>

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
