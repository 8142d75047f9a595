#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/Stream.h"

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
