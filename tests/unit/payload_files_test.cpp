// The process's image buffer and the writing operations, with the running test program
// standing as the program's own file.
#include <gtest/gtest.h>

#include "payload/ExeMod.h"
#include "platform/Exceptions.h"
#include "tests/unit/TestFolder.h"

namespace {

// Cuts the path before its last slash, so the result has no trailing slash and can be compared
// directly with os::CurrentDir().
std::string ExeFolder() {
    std::string exe = os::ExeName();
    return exe.substr(0, exe.find_last_of('/'));
}

// A section is the open word with its name, the byte B6, the data, and the close word with the
// name again. The literal is split after the second \xB6 because the E that follows is a hex digit
// and would be read as part of the escape.
const std::string kPackage = std::string("MZ\x90", 3) + std::string(40, 'i') + "SO!#DOCUMENT.PAK\xB6<html>EO!#DOCUMENT.PAK" +
                             "SO!#EMPTY\xB6" "EO!#EMPTY" + std::string(10, '.');

}  // namespace

TEST(PayloadImage, LoadsTheOwnFileOnFirstUseAndAgainOnRequest) {
    UseImage("");
    const std::string own = ReadFile(os::ExeName());
    // The test binary holds the marker literals of this source itself, so no fixed count is
    // assumed; a separate TSectionImage over the same bytes gives the expected number.
    EXPECT_EQ(SectionCount(), TSectionImage(own).SectionCount());  // loads
    EXPECT_EQ(ImageBuffer(), own);
    UseImage(kPackage);
    EXPECT_EQ(SectionCount(), 2);
    EXPECT_EQ(SectionName(1), "DOCUMENT.PAK");
    EXPECT_EQ(ReadSection("DOCUMENT.PAK"), "<html>");
    // The cast is needed where char is signed: the byte 90 would otherwise compare as -112, not
    // 144.
    EXPECT_EQ(static_cast<uint8_t>(ImageBuffer()[2]), 0x90);
    LoadOwnImage();
    EXPECT_EQ(ImageBuffer(), own);
}

TEST(PayloadImage, SaveImageToFileCopiesTheRunningFileByteForByte) {
    TestFolder folder;
    // With the buffer emptied, the save has to fetch the program's own file before it can write
    // anything.
    UseImage("");
    SaveImageToFile(folder.Path("copy.exe"));
    EXPECT_EQ(ReadFile(folder.Path("copy.exe")), ReadFile(os::ExeName()));
    EXPECT_EQ(os::CurrentDir(), ExeFolder());
}

TEST(PayloadImage, WritingMovesToTheProgramFolderOnlyWhenItWrites) {
    TestFolder folder;
    UseImage(kPackage);
    // Taken before any write, because a successful write leaves the whole process in the program
    // folder.
    const std::string here = os::CurrentDir();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
        bool writes;
        std::string content;
    } cases[] = {
        {"empty bytes", [](const std::string& p) { SaveBytesToFile("", p); }, false, ""},
        {"missing section", [](const std::string& p) { ExtractSectionToFile("NOPE", p); }, false, ""},
        {"empty section", [](const std::string& p) { ExtractSectionToFile("EMPTY", p); }, false, ""},
        {"section named in other letter case", [](const std::string& p) { ExtractSectionToFile("document.pak", p); },
         false, ""},
        {"section", [](const std::string& p) { ExtractSectionToFile("DOCUMENT.PAK", p); }, true, "<html>"},
        {"bytes", [](const std::string& p) { SaveBytesToFile("xyz", p); }, true, "xyz"},
    };
    for (const Case& c : cases) {
        // Each round starts from the same folder; otherwise the move made by one writing case
        // would still show in the next one.
        os::SetCurrentDir(here);
        const std::string target = folder.Path("prepared.tmp");
        // The file exists before the call, so a case that writes nothing can still be read back,
        // and must leave it empty.
        WriteFile(target, "");  // a caller's empty work file
        c.write(target);
        EXPECT_EQ(ReadFile(target), c.content) << c.what;
        EXPECT_EQ(os::CurrentDir(), c.writes ? ExeFolder() : here) << c.what;
    }
    // The current folder belongs to the process, so it is put back for the tests that run after
    // this one.
    os::SetCurrentDir(here);
}

TEST(PayloadImage, FailedWriteRaisesTheCreationError) {
    TestFolder folder;
    // The parent folders do not exist, so the file cannot be created; the move to the program
    // folder is still expected to stand afterwards.
    EXPECT_THROW(SaveBytesToFile("x", folder.Path("no\\such\\folder\\f")), EFCreateError);
    EXPECT_EQ(os::CurrentDir(), ExeFolder());
}

TEST(PayloadImage, HeaderByteReadsTheRunningModule) {
    // HeaderByte counts from 1, so its first byte is index 0 of the file.
    EXPECT_EQ(HeaderByte(1), static_cast<uint8_t>(ReadFile(os::ExeName())[0]));
}

TEST(PayloadImage, MappedFilesReadAsTheirBytes) {
    TestFolder folder;
    // The explicit length 3 keeps the zero byte that would otherwise end the string. The break
    // after \xB6 keeps the d and a of "data" out of the hex escape.
    const std::string bytes = std::string("MZ\0", 3) + "SO!#a\xB6" "data" "EO!#a" + std::string(20, '.');
    WriteFile(folder.Path("p.exe"), bytes);
    WriteFile(folder.Path("empty"), "");
    TSectionImage image(os::MappedFile::OpenRead(folder.Path("p.exe")));
    EXPECT_EQ(image.Bytes(), bytes);
    EXPECT_EQ(image.ReadSection("a"), "data");
    // Release hands the bytes over and leaves the image empty, so it has to come after the reads.
    EXPECT_EQ(image.Release(), bytes);
    EXPECT_TRUE(image.Empty());
    // An empty file opens normally and gives an empty view, while a missing file or a folder
    // raises EFOpenError.
    EXPECT_TRUE(os::MappedFile::OpenRead(folder.Path("empty")).View().empty());
    EXPECT_THROW(os::MappedFile::OpenRead(folder.Path("missing")), EFOpenError);
    EXPECT_THROW(os::MappedFile::OpenRead(folder.Path()), EFOpenError);
}

// What the run reads of a mapped package it reads from the file, never by touching the view: a
// file cut short behind the program's back then fails the read of the part that is gone (a
// touch of the view there would be a fault that ends the process), and what is still there reads.
TEST(PayloadImage, ReadsOfAFileCutShortFailInsteadOfFaulting) {
    TestFolder folder;
    std::string data(300000, '\0');
    // Since 7 and 26 share no factor, the pattern runs through all 26 letters before repeating (a,
    // h, o, v, c, ...), so a read from a slightly wrong offset shows up as different text.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i * 7 % 26);
    const std::string bytes = std::string("MZ\0", 3) + "SO!#a\xB6" + data + "EO!#a";
    WriteFile(folder.Path("p.exe"), bytes);
    TSectionImage image(os::MappedFile::OpenRead(folder.Path("p.exe")));
    const std::string_view section = image.SectionData("a");
    ASSERT_EQ(section.size(), data.size());
    // The data start at byte 9, so the cut keeps their first 149,991 bytes. The head lies wholly
    // before the cut, the tail starts at 200,009 behind it, and the long range begins before it
    // and ends after it.
    std::filesystem::resize_file(os::NativePath(folder.Path("p.exe")), 150000);
    std::string head(100, '\0'), tail(100, '\0'), long_(200000, '\0');
    image.ReadBytes(section.substr(0, head.size()), head.data());
    EXPECT_EQ(head, data.substr(0, head.size()));
    EXPECT_THROW(image.ReadBytes(section.substr(200000, tail.size()), tail.data()), EReadError);
    // A range that is only partly there must raise the error too, not return the part that could
    // be read.
    EXPECT_THROW(image.ReadBytes(section.substr(0, long_.size()), long_.data()), EReadError);
}
