#include <gtest/gtest.h>
#include <windows.h>

#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "platform/TextEncoding.h"
#include "tests/win/WinTestFolder.h"

TEST(Os, TempPathEndsWithBackslashAndTempFilesAreUnique) {
    std::string folder = os::TempPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    std::string a = os::MakeTempFile(folder, "abc");
    std::string b = os::MakeTempFile(folder, "abc");
    EXPECT_NE(a, b);
    EXPECT_TRUE(os::FileExists(a));
    EXPECT_TRUE(os::RemoveFile(a));
    EXPECT_TRUE(os::RemoveFile(b));
}

TEST(Os, ExclusiveOpenKeepsOthersOut) {
    std::string path = os::MakeTempFile(os::TempPath(), "abc");
    {
        TFileStream held(path, FileMode::OpenRead, os::Share::Exclusive);
        EXPECT_THROW(TFileStream(path, FileMode::OpenRead, os::Share::DenyNone), EFOpenError);
    }
    TFileStream again(path, FileMode::OpenRead, os::Share::DenyNone);
    again.Close();
    EXPECT_TRUE(os::RemoveFile(path));
}

// A UTF-8 package's names below a folder chain past the old 260-character limit: every file
// call of the layer reaches them (the long form is the layer's business, not the caller's).
TEST(Os, NamesOfAUtf8PackageReachTheDiskAtAnyLength) {
    text::SetEncoding(text::Encoding::Utf8);
    WinTestFolder folder;
    const std::string level = "Папка 中文 😀-" + std::string(60, 'x');
    std::string path = folder.Path() + level;
    for (int i = 0; i < 3; ++i, path += "\\" + level) {
        EXPECT_TRUE(os::MakeDirectory(path)) << path.size();
        EXPECT_TRUE(os::DirectoryExists(path));
    }
    path.resize(path.size() - level.size() - 1);
    const std::string name = "Отчёт-" + std::string(190, 'n') + ".txt";
    const std::string file = path + "\\" + name;
    ASSERT_GT(text::Widen(file).size(), 260u);
    {
        os::File out = os::File::Create(file);
        EXPECT_EQ(out.Write("long", 4), 4u);
    }
    EXPECT_TRUE(os::FileExists(file));
    EXPECT_NE(os::GetAttributes(file), os::kInvalidAttributes);
    uint32_t date = 0;
    EXPECT_TRUE(os::GetLastWriteTimeDos(file, date));
    EXPECT_TRUE(os::SetAttributes(file, os::kAttrReadOnly));
    EXPECT_EQ(os::GetAttributes(file) & os::kAttrReadOnly, os::kAttrReadOnly);
    EXPECT_TRUE(os::SetAttributes(file, os::kAttrNormal));
    const std::vector<os::DirEntry> entries = os::ListDirectory(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);

    // A work file beside it: the system's own temporary-name call is made for shorter folders.
    const std::string work = os::MakeTempFile(path, "exp");
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(work.substr(0, path.size() + 4), path + "\\exp");
    EXPECT_TRUE(os::FileExists(work));
    EXPECT_TRUE(os::MoveReplacing(work, file));
    EXPECT_EQ(os::File::OpenRead(file, os::Share::DenyNone).Size(), 0);
    const std::string renamed = path + "\\old" + name;
    EXPECT_TRUE(os::RenameFile(file, renamed));
    EXPECT_FALSE(os::FileExists(file));
    EXPECT_TRUE(os::RemoveFile(renamed));
    for (; path.size() > folder.Path().size(); path.resize(path.rfind('\\')))
        EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + text::Widen(path)).c_str()));
    text::SetEncoding(text::Encoding::Ansi);
}

// The layer's one letter-case rule for names, the system's: one character at a time, beyond
// ASCII, in the package's encoding.
TEST(Os, SameFileNameFoldsLetterCaseAsTheSystem) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } utf8[] = {
        {"Readme.TXT", "README.txt", true},
        {"\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.TXT", true},
        {"\xD0\xB6\xD1\x91\xD0\xBB\xD1\x82", "\xD0\x96\xD0\x81\xD0\x9B\xD0\xA2", true},
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", true},
        {"stra\xC3\x9F" "e", "STRASSE", false},
        {"\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80.TXT", true},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},
        {"a.txt", "a.txt ", false},
    };
    // The program's names are UTF-8 in a plain package too (made so as they are read).
    for (const text::Encoding encoding : {text::Encoding::Utf8, text::Encoding::Ansi}) {
        text::SetEncoding(encoding);
        for (const Case& c : utf8) EXPECT_EQ(os::SameFileName(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
    text::SetEncoding(text::Encoding::Ansi);
    EXPECT_FALSE(os::SameFileName("a.txt", "b.txt"));
}

// What the system gives (the temporary folder, the current folder, a path it makes full) comes
// back whole as UTF-8 in a plain package too, never narrowed to a look-alike in the ANSI code
// page (U+2215 for "\\", "L" for "\u0141"); what UTF-8 cannot hold is refused, not approximated.
TEST(Os, WhatTheSystemGivesComesBackWhole) {
    text::SetEncoding(text::Encoding::Ansi);
    WinTestFolder folder;
    const std::string odd = "\xC5\x81\xC3\xB3\x64\xC5\xBA \xE2\x88\x95..\xE2\x88\x95x";  // Łódź ∕..∕x
    const std::string inside = folder.Path() + odd;
    ASSERT_TRUE(os::MakeDirectory(inside));
    wchar_t temp[MAX_PATH + 1], tmp[MAX_PATH + 1], current[MAX_PATH + 1];
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH + 1);
    GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH + 1);
    GetCurrentDirectoryW(MAX_PATH + 1, current);
    SetEnvironmentVariableW(L"TEMP", text::Widen(inside).c_str());
    SetEnvironmentVariableW(L"TMP", text::Widen(inside).c_str());
    EXPECT_EQ(os::TempPath(), inside + "\\");
    ASSERT_TRUE(os::SetCurrentDir(inside));
    EXPECT_EQ(os::CurrentDir(), inside);
    EXPECT_EQ(os::FullPath("out"), inside + "\\out");
    EXPECT_EQ(os::FullPath(inside.substr(0, 2) + "out"), inside + "\\out") << "drive-relative: the drive's current folder";
    const std::string drive = os::FullPath(inside.substr(0, 2));  // Wine gives it with a final backslash
    EXPECT_TRUE(drive == inside || drive == inside + "\\") << drive;
    SetEnvironmentVariableW(L"TEMP", temp);
    SetEnvironmentVariableW(L"TMP", tmp);
    SetCurrentDirectoryW(current);

    EXPECT_THROW(text::Narrow(L"a\xD800" L"b"), text::ENotRepresentable) << "a lone surrogate";
    EXPECT_EQ(text::Narrow(L"\U0001F600"), "\xF0\x9F\x98\x80");
    std::wstring wide;
    EXPECT_FALSE(text::WidenName("caf\xE9", wide)) << "bytes that are not UTF-8 name nothing";
    EXPECT_FALSE(os::FileExists(folder.Path() + "caf\xE9"));
    EXPECT_TRUE(text::WidenName(odd, wide));
    EXPECT_EQ(wide, L"\u0141\u00F3d\u017A \u2215..\u2215x");
    EXPECT_TRUE(RemoveDirectoryW(text::Widen(inside).c_str()));
}
