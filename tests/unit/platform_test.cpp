/*
 * Checks that a string list finds the first of several entries equal but for ASCII case, and that
 * reading more bytes than a memory stream holds throws.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/StringList.h"

TEST(StringList, LookupIgnoresAsciiCaseAndKeepsDuplicates) {
    TStringList list;
    list.Add("a.txt");
    list.Add("B.TXT");
    list.Add("b.txt");
    EXPECT_EQ(list.IndexOf("A.TXT"), 0);
    EXPECT_EQ(list.IndexOf("b.txt"), 1);
    EXPECT_EQ(list.IndexOf("c.txt"), -1);
    EXPECT_THROW(list[3], EListError);
}

TEST(MemoryStream, ShortReadRaisesReadError) {
    TMemoryStream s(std::string("abc"));
    char buffer[4];
    EXPECT_THROW(s.ReadBuffer(buffer, 4), EReadError);
}
