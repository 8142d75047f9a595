// Package loading's pieces: a control section's member expanded from the section's bytes,
// and the document and icon files in the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "archive/Codec.h"
#include "builder/ArchiveWriter.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "tests/unit/TestFolder.h"
#include "package/ControlMember.h"
#include "window/TempFiles.h"

namespace {

// Packs one member into an archive in memory; the method picks the coder, and the stored name
// matters just to the test that checks it is not used.
std::string Archive(const std::string& data, MemberMethod method, const std::string& member = "member.txt") {
    ArchiveMemberSource source;
    source.name = member;
    source.data = data;
    source.method = method;
    return SingleMemberArchive(source);
}

// The repeated phrase and the run of 300 equal letters give the compressing methods something to
// shorten.
const std::string kText = "Line one\r\nLine two, line two, line two, line two\r\n" + std::string(300, 'z');

TEST(ControlMember, ExpandsTheFirstMemberOfEveryMethod) {
    for (MemberMethod method : {MemberMethod::Stored, MemberMethod::Rle, MemberMethod::Lzh}) {
        TCodecState state;
        EXPECT_EQ(ExpandControlMember(Archive(kText, method), state), kText) << static_cast<int>(method);
    }
    ArchiveWriter two;
    two.Add({"first.txt", "first"});
    two.Add({"second.txt", "second"});
    TCodecState state;
    // Expansion stops after the first member, so the second one's data must not be appended.
    EXPECT_EQ(ExpandControlMember(two.Bytes(), state), "first");
    // The same state serves a second call, so nothing left from the first may show. A member with
    // no data is valid and gives an empty text, unlike an archive with no member, which raises
    // below.
    EXPECT_EQ(ExpandControlMember(Archive("", MemberMethod::Stored), state), "");
}

// Each damage is refused with the archive's own error, whatever the member's stored name.
TEST(ControlMember, DamagedArchivesRaise) {
    const std::string good = Archive(kText, MemberMethod::Lzh);
    struct Case {
        const char* what;
        // Each row builds its damaged bytes when the loop calls it. Some lambdas refer to the
        // local variable good, which outlives the loop.
        std::function<std::string()> make;
        const char* className;
    };
    const Case cases[] = {
        {"empty section", [] { return std::string(); }, "EEmptyControlSection"},
        {"header cut short", [&] { return good.substr(0, 10); }, "EInvalidHeader"},
        {"magic changed", [&] { std::string b = good; b[1] ^= 1; return b; }, "EInvalidHeader"},
        {"not a single archive", [] {
             ArchiveWriter w;
             w.Add({"a", "b"});
             w.SetArchiveType(2);
             return w.Bytes();
         }, "EInvalidHeaderArchiveType"},
        {"unknown method id", [] {
             ArchiveWriter w;
             w.Add({"a", "b"});
             w.SetCompressId("ZIP");
             return w.Bytes();
         }, "EUnrecognizedCompressionMethod"},
        {"no member", [] {
             ArchiveWriter w;
             w.SetCompressId("NON");
             return w.Bytes();
         }, "EEmptyControlSection"},
        {"nothing declared", [] {
             ArchiveWriter w;
             w.Add({"a", "b"});
             // The member is still there, but a declared total of 0 is enough for the section to
             // count as empty.
             w.SetTotalSize(0);
             return w.Bytes();
         }, "EEmptyControlSection"},
        {"checksum wrong", [] {
             ArchiveWriter w;
             ArchiveMemberSource s{"a.txt", kText};
             s.method = MemberMethod::Lzh;
             // Add gives access to the writer's own record, so the change reaches the bytes made
             // next. Flipping a bit makes the checksum wrong whatever its value was.
             w.Add(s).header.checksum ^= 0x10;
             return w.Bytes();
         }, "EBadChecksum"},
        {"stored data cut short", [] { std::string b = Archive(kText, MemberMethod::Stored); return b.substr(0, b.size() - 5); },
         "EReadError"},
        {"locked member", [] {
             ArchiveMemberSource s{"a.txt", kText};
             s.method = MemberMethod::Rle;
             // The key locks the member, and ExpandControlMember has no parameter through which a
             // key could be supplied.
             s.key = 77;
             return SingleMemberArchive(s);
         }, "EInvalidKey"},
    };
    for (const Case& c : cases) {
        TCodecState state;
        try {
            ExpandControlMember(c.make(), state);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Exception& e) {
            // The error is caught as the base Exception, so the class name is what tells one
            // damage from another.
            EXPECT_STREQ(e.ClassName(), c.className) << c.what << ": " << e.Message();
        }
    }
}

// The member's stored name is never used: nothing is written anywhere.
TEST(ControlMember, WritesNoFile) {
    TestFolder folder;
    // With the test's folder as the current one, a file written under the relative member name
    // would appear in the listing at the end.
    os::SetCurrentDir(folder.Path());
    TCodecState state;
    EXPECT_EQ(ExpandControlMember(Archive(kText, MemberMethod::Lzh, "member.txt"), state), kText);
    TMemoryStream into;
    // The stream overload is given a name that points above the folder; the data must arrive in
    // the stream and nowhere else.
    ExpandControlMember(Archive("x", MemberMethod::Stored, "..\\up.txt"), into, state);
    EXPECT_EQ(into.Data(), "x");
    EXPECT_TRUE(folder.Files().empty());
}

// TempFolder is the test's own folder while a test of the temporary files runs.
class TempFilesTest : public ::testing::Test {
protected:
    // The old value is copied before setenv runs, because that call may invalidate the pointer
    // from getenv. had_ keeps an unset variable apart from an empty one.
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TMPDIR", os::NativePath(folder_.Path()).c_str(), 1);
    }
    // Puts the variable back as it was, removing it if it was not set, so that later tests in the
    // process see their usual folder.
    void TearDown() override {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // As a member it exists before SetUp and until after TearDown, so the variable does not
    // outlast the folder it names.
    TestFolder folder_;
    bool had_ = false;
    std::string old_;
};

TEST_F(TempFilesTest, MakeLeavesOnlyTheSuffixedFile) {
    std::string made;
    {
        TTempFiles files;
        made = files.Make(".htm");
        EXPECT_EQ(made.rfind(TempFolder(), 0), 0u);
        EXPECT_EQ(made.substr(made.size() - 8), ".tmp.htm");
        EXPECT_TRUE(os::FileExists(made));
        EXPECT_EQ(ReadFile(made), "");
        // Exactly one file may be left, so a temporary name reserved on the way to the suffixed
        // one must be gone too.
        EXPECT_EQ(folder_.Files(), std::vector<std::string>{made.substr(TempFolder().size())});
        std::string plain = files.Make("");
        EXPECT_TRUE(os::FileExists(plain));
        EXPECT_EQ(folder_.Files().size(), 2u);
    }
    EXPECT_TRUE(folder_.Files().empty());  // gone with the owner
}

TEST_F(TempFilesTest, RemoveDeletesOnlyWhatWasMadeAndOnlyOnce) {
    TTempFiles files;
    std::string made = files.Make(".ico");
    const std::string foreign = folder_.Path("user.txt");
    WriteFile(foreign, "the user's");
    // This path did not come from Make, so Remove has to leave the file alone.
    files.Remove(foreign);
    EXPECT_EQ(ReadFile(foreign), "the user's");
    files.Remove(made);
    EXPECT_FALSE(os::FileExists(made));
    // Another program takes the freed name; a second removal, and the owner's end, leave it.
    WriteFile(made, "someone else's");
    // The first removal made the object forget this name. If it were still remembered, this call
    // or RemoveAll would delete a file that now belongs to someone else.
    files.Remove(made);
    files.RemoveAll();
    EXPECT_EQ(ReadFile(made), "someone else's");
}

}  // namespace
