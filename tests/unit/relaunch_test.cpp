// The start-up relaunch protocol played through on a file system and processes that exist
// only in memory: files held by running programs, media whose read-only bit cannot be
// cleared, a tick counter that wraps around.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "payload/Relaunch.h"
#include "platform/Os.h"
#include "platform/StringList.h"

namespace {

// RemoveFile tests for this value before it compares times, so a file held this way stays however
// long the wait. The tests put no bound of heldFor + 10 on it either.
constexpr uint32_t kNever = 0xFFFFFFFFu;

// Tests fill this by position, as in {"relay", attributes, false, 2500}, so the order of the
// fields matters. Those left out keep their defaults: an unlocked file that nobody holds.
struct FakeFile {
    std::string bytes;
    uint32_t attributes = os::kAttrArchive;
    bool lockedAttributes = false;  // on a read-only medium
    uint32_t heldFor = 0;           // ms a running program keeps it; kNever: for good
};

struct Started {
    std::string file;
    std::string parameters;
    // Memberwise equality lets a test compare the whole list of starts, its length and order
    // included, in one EXPECT_EQ.
    bool operator==(const Started&) const = default;
};

// A test sets the upper fields before the run and reads the lower ones, from currentDir on,
// afterwards. Time passes only in ProcessMessages, so long waits cost no real time.
class FakeHost : public TRelaunchHost {
public:
    std::string exe = "D:\\apps\\setup.exe";
    std::string parameter;
    uint8_t markerByte = 0x90;  // not branded
    char drive = 'C';
    std::string image = "new image";
    // Starts 4096 ms before the wrap: holds of 2500 and 4000 ms end short of it, and only a longer
    // wait passes zero.
    uint32_t ticks = 0xFFFFF000u;  // wraps around during the longer waits
    // Keyed by upper-case path. Go through Add, Find or Resolve, since a key in other letter case
    // would not be found.
    std::map<std::string, FakeFile> files;
    std::vector<std::string> folders;

    std::string currentDir;
    std::vector<Started> started;
    std::vector<std::string> warnings;
    bool terminated = false;
    bool imageLoaded = false;
    int messageRounds = 0;
    uint32_t waited = 0;  // ms passed in message rounds

    std::string ExeName() override { return exe; }
    std::string FirstParameter() override { return parameter; }
    uint8_t HeaderByte(int32_t n) override { return n == 3 ? markerByte : 'Z'; }
    char WindowsDriveLetter() override { return drive; }

    bool SetCurrentDir(const std::string& path) override {
        currentDir = path;
        return true;
    }
    uint32_t GetAttributes(const std::string& path) override {
        auto file = Find(path);
        return file ? file->attributes : os::kInvalidAttributes;
    }
    bool SetAttributes(const std::string& path, uint32_t attributes) override {
        auto file = Find(path);
        // A missing file and a locked one both refuse, and the attributes stay as they were.
        // Locked is how the fake plays a read-only medium.
        if (!file || file->lockedAttributes) return false;
        file->attributes = attributes;
        return true;
    }
    bool FileExists(const std::string& path) override { return Find(path) != nullptr; }
    bool RemoveFile(const std::string& path) override {
        auto file = Find(path);
        // The read-only bit blocks deletion, so a test that sets it sees the file go only if the
        // bit was cleared first.
        if (!file || file->lockedAttributes || (file->attributes & os::kAttrReadOnly)) return false;
        // A hold of 2500 refuses while waited is 0 to 2499 and lets go at 2500; a hold of 0 does
        // not block at all.
        if (file->heldFor == kNever || waited < file->heldFor) return false;
        files.erase(Resolve(path));
        return true;
    }
    // Only noted down: Write does not ask whether a folder exists, so tests must check the folders
    // list itself.
    bool MakeDirectory(const std::string& path) override {
        folders.push_back(path);
        return true;
    }

    void LoadOwnImage() override { imageLoaded = true; }
    void SaveImageToFile(const std::string& path) override { Write(path); }
    // Fails the test unless LoadOwnImage came first; SaveImageToFile has no such order to keep.
    // Both write the same bytes.
    void SaveLoadedImageToFile(const std::string& path) override {
        EXPECT_TRUE(imageLoaded);
        Write(path);
    }
    void Start(const std::string& file, const std::string& parameters) override {
        started.push_back({file, parameters});
    }
    // Sets a flag and returns, so whatever the protocol does after the end request still lands in
    // the records.
    void Terminate() override { terminated = true; }
    uint32_t TickCount() override { return ticks; }
    // One round is one millisecond on both counters. Holds and time bounds use waited, which
    // starts at zero, because ticks may wrap in the middle of a wait.
    void ProcessMessages() override {
        // A wait that never ends fails here instead of hanging the test.
        if (++messageRounds > 1000000) throw std::runtime_error("the wait does not end");
        ticks += 1;
        waited += 1;
    }
    // A box shown after the end request would vanish at once, unread.
    void Warn(const std::string& text) override { warnings.push_back(terminated ? "(closed at once) " + text : text); }

    // Relative names are taken in the current folder, and letter case does not matter.
    std::string Resolve(const std::string& path) const {
        // A colon marks a full path. Otherwise currentDir goes in front with no separator added,
        // so it must end in a backslash: "D:\apps\" and "setup.exe" give "D:\apps\setup.exe".
        std::string full = path.find(':') == std::string::npos ? currentDir + path : path;
        return UpperCaseAscii(full);
    }
    // Null for a missing file, otherwise a pointer into the map that is good until that entry is
    // erased.
    FakeFile* Find(const std::string& path) {
        auto found = files.find(Resolve(path));
        return found == files.end() ? nullptr : &found->second;
    }
    // Takes no current folder, unlike Resolve, so the path must be a full one. Adding a name
    // again, in whatever letter case, replaces the earlier file.
    void Add(const std::string& path, FakeFile file) { files[UpperCaseAscii(path)] = file; }
    void Write(const std::string& path) {
        auto file = Find(path);
        // Only the read-only bit stops a write. heldFor is not looked at, so overwriting a program
        // that still runs would show up as "new image" in the test.
        if (file && (file->attributes & os::kAttrReadOnly)) throw std::runtime_error("cannot create " + path);
        // A missing file is created with default attributes; an existing one gets new bytes but
        // keeps its attributes and its hold.
        files[Resolve(path)].bytes = image;
    }
    std::string Bytes(const std::string& path) {
        auto file = Find(path);
        return file ? file->bytes : "<missing>";
    }
};

TEST(RelaunchProtocol, OrdinaryStartOnlyMovesIntoTheProgramsFolder) {
    for (bool attributesReadable : {true, false}) {
        SCOPED_TRACE(attributesReadable);
        FakeHost host;
        // Without an entry GetAttributes returns kInvalidAttributes, which must not pass for a
        // read-only medium: no folder, copy or start may follow.
        if (attributesReadable) host.Add(host.exe, {"package"});
        RunRelaunchProtocol(host);
        EXPECT_EQ(host.currentDir, "D:\\apps\\");
        EXPECT_TRUE(host.started.empty());
        EXPECT_FALSE(host.terminated);
        EXPECT_TRUE(host.folders.empty());
        EXPECT_EQ(host.files.size(), attributesReadable ? 1u : 0u);
    }
}

// The relay's name, the deltemp parameter and a read-only bit that cannot be cleared are all
// present at once, so the untouched host shows that the marker byte outranks each of them. Only
// the move into the folder still happens.
TEST(RelaunchProtocol, BrandedPackageOnReadOnlyMediumSkipsEverything) {
    FakeHost host;
    host.exe = "E:\\temp0a0.exe";
    host.markerByte = 0;
    host.parameter = "deltemp";
    host.Add(host.exe, {"package", os::kAttrReadOnly, true});
    host.Add("E:\\X.EXE", {"x"});
    // Same key as host.exe, so this replaces that entry and the count below stays at two.
    host.Add("E:\\temp0a0.exe", {"package", os::kAttrReadOnly, true});
    RunRelaunchProtocol(host);
    EXPECT_EQ(host.currentDir, "E:\\");
    EXPECT_TRUE(host.started.empty());
    EXPECT_FALSE(host.terminated);
    EXPECT_FALSE(host.imageLoaded);
    EXPECT_EQ(host.files.size(), 2u);
}

TEST(RelaunchProtocol, ClearableReadOnlyBitIsClearedAndStartGoesOn) {
    FakeHost host;
    host.Add(host.exe, {"old", os::kAttrReadOnly | os::kAttrHidden | os::kAttrArchive});
    RunRelaunchProtocol(host);
    // Only the read-only bit may go; the hidden bit has to survive, so writing back a fixed value
    // would fail here.
    EXPECT_EQ(host.GetAttributes(host.exe), os::kAttrHidden | os::kAttrArchive);
    EXPECT_TRUE(host.started.empty());
    EXPECT_FALSE(host.terminated);
    EXPECT_TRUE(host.folders.empty());
}

// The copy goes into a folder named after the program: E:\pack\setup.exe becomes
// C:\setup.exe\setup.exe. In the last case the program already runs from that path, spelled in
// other letter case, and a restart there would repeat without end.
TEST(RelaunchProtocol, ReadOnlyMediumRelocatesToTheWindowsDrive) {
    struct Case {
        const char* title;
        const char* exe;
        char drive;
        bool copyThere;
        bool expectStart;
        const char* expectCopy;  // content of C:\setup.exe\setup.exe afterwards
    } cases[] = {
        {"first start writes the copy", "E:\\pack\\setup.exe", 'C', false, true, "new image"},
        {"later start reuses the copy", "E:\\pack\\setup.exe", 'C', true, true, "earlier copy"},
        {"unknown Windows folder carries on", "E:\\pack\\setup.exe", '\0', false, false, "<missing>"},
        {"the copy itself never restarts itself", "c:\\SETUP.EXE\\setup.exe", 'C', false, false, "image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeHost host;
        host.exe = c.exe;
        host.drive = c.drive;
        host.Add(host.exe, {"image", os::kAttrReadOnly, true});
        // A copy already there is started as it is. Its bytes stay "earlier copy", and no folder
        // is made.
        if (c.copyThere) host.Add("C:\\setup.exe\\setup.exe", {"earlier copy"});
        RunRelaunchProtocol(host);
        EXPECT_EQ(host.Bytes("C:\\setup.exe\\setup.exe"), c.expectCopy);
        EXPECT_EQ(host.terminated, c.expectStart);
        if (c.expectStart) {
            EXPECT_EQ(host.started, (std::vector<Started>{{"C:\\setup.exe\\setup.exe", ""}}));
        } else {
            EXPECT_TRUE(host.started.empty());
        }
        EXPECT_EQ(host.folders, (c.expectStart && !c.copyThere ? std::vector<std::string>{"C:\\setup.exe"}
                                                               : std::vector<std::string>{}));
        EXPECT_EQ(host.GetAttributes(host.exe), os::kAttrReadOnly);
    }
}

TEST(RelaunchProtocol, DeltempRoleDeletesTheRelayCopy) {
    struct Case {
        const char* title;
        const char* parameter;
        bool relayThere;
        uint32_t relayAttributes;
        uint32_t heldFor;
        // Also true where no copy existed to begin with, which is why the check below combines it
        // with relayThere.
        bool expectGone;
        bool expectWarning;
    } cases[] = {
        {"free copy goes at once", "deltemp", true, os::kAttrArchive, 0, true, false},
        {"waits while the relay runs", "deltemp", true, os::kAttrArchive, 2500, true, false},
        {"clears a read-only bit", "deltemp", true, os::kAttrReadOnly, 0, true, false},
        {"no copy ends the wait at once", "deltemp", false, 0, 0, true, false},
        {"gives up on a copy held for good", "deltemp", true, os::kAttrArchive, kNever, false, true},
        {"capitals are not the parameter", "DELTEMP", true, os::kAttrArchive, 0, false, false},
        {"nor is a longer word", "deltemp2", true, os::kAttrArchive, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeHost host;
        host.parameter = c.parameter;
        host.Add(host.exe, {"package"});
        // Stored as Temp0A0.exe but looked up in lower case below; both lead to the same key.
        if (c.relayThere) host.Add("D:\\apps\\Temp0A0.exe", {"relay", c.relayAttributes, false, c.heldFor});
        RunRelaunchProtocol(host);
        EXPECT_EQ(host.FileExists("D:\\apps\\temp0a0.exe"), c.relayThere && !c.expectGone);
        EXPECT_EQ(host.warnings.size(), c.expectWarning ? 1u : 0u);
        if (c.expectWarning) {
            EXPECT_EQ(host.warnings[0], "The file D:\\apps\\temp0a0.exe is still in use and could not be deleted.");
            EXPECT_GE(host.waited, kRelaunchWaitLimitMs);
            // Giving up may come at most 19 ms after the limit, and not before it.
            EXPECT_LT(host.waited, kRelaunchWaitLimitMs + 20);
        }
        if (c.heldFor != kNever) {
            // Bounds the delay after the file is free: a hold of 2500 must be over by 2510, and a
            // free or absent copy by 10.
            EXPECT_LE(host.waited, c.heldFor + 10);
        }
        // In this role the program carries on with its normal start, even after the warning.
        EXPECT_FALSE(host.terminated);
        EXPECT_TRUE(host.started.empty());
    }
}

// The whole file name has to match. The refused names rule out a match on the beginning, a match
// on the end, and the letter O taken for a zero.
TEST(RelaunchProtocol, RelayRoleTakesAnyLetterCase) {
    struct Case {
        const char* name;
        bool takesRole;
    } cases[] = {
        {"temp0a0.exe", true}, {"TEMP0A0.EXE", true}, {"Temp0A0.exe", true},
        {"temp0a0.exe.exe", false}, {"xtemp0a0.exe", false}, {"tempOaO.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.exe = std::string("D:\\apps\\") + c.name;
        host.parameter = "D:\\apps\\setup.exe";
        host.Add(host.exe, {"relay"});
        host.Add("D:\\apps\\setup.exe", {"old image"});
        RunRelaunchProtocol(host);
        EXPECT_EQ(host.Bytes("D:\\apps\\setup.exe"), c.takesRole ? "new image" : "old image");
        EXPECT_EQ(host.terminated, c.takesRole);
    }
}

TEST(RelaunchProtocol, RelayRoleRewritesTheProgramOnceItHasEnded) {
    struct Case {
        const char* title;
        const char* parameter;
        bool targetThere;
        uint32_t targetAttributes;
        uint32_t heldFor;
        const char* expectBytes;  // of D:\apps\setup.exe afterwards
        bool expectStart;
        // An empty string means that no warning may appear.
        const char* expectWarning;
    } cases[] = {
        {"waits for the program to end", "D:\\apps\\setup.exe", true, os::kAttrArchive, 4000, "new image", true, ""},
        {"clears a read-only bit", "D:\\apps\\setup.exe", true, os::kAttrReadOnly, 0, "new image", true, ""},
        {"a relative name lies beside the relay", "setup.exe", true, os::kAttrArchive, 30, "new image", true, ""},
        {"a missing program is written anew", "D:\\apps\\setup.exe", false, 0, 0, "new image", true, ""},
        {"no parameter ends at once", "", true, os::kAttrArchive, 0, "old image", false, ""},
        {"gives up on a program that never ends", "D:\\apps\\setup.exe", true, os::kAttrArchive, kNever, "old image",
         false, "The file D:\\apps\\setup.exe is still in use and could not be replaced."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeHost host;
        host.exe = "D:\\apps\\temp0a0.exe";
        host.parameter = c.parameter;
        host.Add(host.exe, {"relay"});
        if (c.targetThere) host.Add("D:\\apps\\setup.exe", {"old image", c.targetAttributes, false, c.heldFor});
        RunRelaunchProtocol(host);
        EXPECT_EQ(host.Bytes("D:\\apps\\setup.exe"), c.expectBytes);
        // The relay ends in every case, also without a parameter and after giving up; only a
        // rewritten program is started.
        EXPECT_TRUE(host.terminated);
        if (c.expectStart) {
            // The parameter is passed on as it was given: "setup.exe" is started under that
            // relative name, though its bytes are checked by full path.
            EXPECT_EQ(host.started, (std::vector<Started>{{c.parameter, "deltemp"}}));
        } else {
            EXPECT_TRUE(host.started.empty());
        }
        EXPECT_EQ(host.warnings, (*c.expectWarning ? std::vector<std::string>{c.expectWarning}
                                                   : std::vector<std::string>{}));
        if (c.heldFor != kNever) {
            EXPECT_LE(host.waited, c.heldFor + 10);
        }
        EXPECT_EQ(host.FileExists(host.exe), true);  // the restarted program deletes the relay
    }
}

// From 0xFFFFFFFB the clock reaches zero after five rounds and stands at 5 after ten. The unsigned
// difference 5 - 0xFFFFFFFB is still 10, whereas comparing against a precomputed end time would go
// wrong.
TEST(RelaunchProtocol, PumpWaitCountsAcrossTheTickWrapAround) {
    for (uint32_t start : {0u, 0xFFFFFFFBu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(start);
        FakeHost host;
        host.ticks = start;
        PumpWait(host, 10);
        EXPECT_EQ(host.messageRounds, 10);
    }
}

// Blanks and tabs separate parameters only outside quotes, and a closing quote does not end one:
// "setup.exe"deltemp is all program name, so no first parameter is left. Quotes may open within a
// word and are dropped, so de"l te"mp gives del temp.
TEST(RelaunchProtocol, FirstParameterOfTheCommandLine) {
    struct Case {
        const char* commandLine;
        const char* first;
    } cases[] = {
        {"setup.exe deltemp", "deltemp"},
        {"\"C:\\My Apps\\temp0a0.exe\" \"C:\\My Apps\\setup.exe\"", "C:\\My Apps\\setup.exe"},
        {"\"C:\\My Apps\\temp0a0.exe\" C:\\apps\\setup.exe", "C:\\apps\\setup.exe"},
        {"setup.exe", ""},
        {"setup.exe   ", ""},
        {"setup.exe \t deltemp  more", "deltemp"},
        {"\"setup.exe\"deltemp", ""},
        {"setup.exe de\"l te\"mp", "del temp"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(CommandLineParameter(c.commandLine, 1), c.first);
    }
    // Index 0 is the program itself, unquoted, with the blank in its path kept.
    EXPECT_EQ(CommandLineParameter("\"C:\\a b\\x.exe\" y", 0), "C:\\a b\\x.exe");
}

// Only the first entry in and the last one out return true. Two initializations are open here, so
// the first finalization leaves one and returns false.
TEST(RelaunchProtocol, UnitBodiesRunOncePerProcess) {
    TUnitCounter counter;
    EXPECT_TRUE(counter.EnterInitialization());
    EXPECT_FALSE(counter.EnterInitialization());
    EXPECT_FALSE(counter.EnterFinalization());
    EXPECT_TRUE(counter.EnterFinalization());
}

}  // namespace
