/*
 * Checks the path helpers with tables of inputs and expected results, and the making of folders on
 * a real tree on disk. Positions in a path count from 1, and the walk from part to part hands its
 * position back through a variable of the caller, which must start at 1. The table tests touch no
 * files. The folder tests share a fixture that makes an empty tree the current folder, because the
 * paths they pass are relative.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paths/Dirs.h"
#include "platform/Os.h"

namespace {

struct RootCase {
    const char* path;
    int expected;
};

// The result is the 1-based position just past the drive or server, not a count of characters in
// every case. "C:\x" gives 3, the place of its backslash, and "\\srv\share" gives 6, the place
// after the five characters of "\\srv". With a root and nothing after it, the position lies one
// past the end. Other paths give 1, or 0 when shorter than two characters.
TEST(Dirs, PathRootLength) {
    const RootCase cases[] = {
        {"", 0},           {"a", 0},     {"\\", 0},           {"abc", 1},
        {"a\\b", 1},       {"\\a", 1},   {"C:", 3},           {"C:\\x", 3},
        {"C:\\Out", 3},    {"\\\\srv", 6}, {"\\\\srv\\share", 6}, {"\\\\", 3},
        {"x:y:z", 3},
    };
    for (const RootCase& c : cases) EXPECT_EQ(PathRootLength(c.path), c.expected) << c.path;
}

struct WalkCase {
    const char* path;
    std::vector<std::string> parts;  // every part until the empty one
    std::vector<int> positions;      // `from` after each part
};

// A part carries the backslash before it, so the parts joined to the root give the path again. In
// "C:\a\b" the first call skips "C:", returns "\a" from positions 3 and 4 and leaves 5; the second
// returns "\b" and leaves 7. A trailing backslash is a part of its own, and a bare drive or server
// has none.
TEST(Dirs, NextPathPartWalksOneComponentAtATime) {
    const WalkCase cases[] = {
        {"C:\\a\\b", {"\\a", "\\b"}, {5, 7}},
        {"a\\b", {"a", "\\b"}, {2, 4}},
        {"x", {"x"}, {2}},
        {"C:\\Out\\docs\\", {"\\Out", "\\docs", "\\"}, {7, 12, 13}},
        {"\\\\srv\\share\\dir", {"\\share", "\\dir"}, {12, 16}},
        {"C:", {}, {}},
        {"\\\\srv", {}, {}},
        {"", {}, {}},
    };
    for (const WalkCase& c : cases) {
        int from = 1;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(NextPathPart(c.path, from), c.parts[i]) << c.path << " part " << i;
            EXPECT_EQ(from, c.positions[i]) << c.path << " part " << i;
        }
        const int before = from;
        EXPECT_EQ(NextPathPart(c.path, from), "") << c.path;
        // The position must stand still only once it is past the end. For a path that is all root,
        // such as "C:", it is still 1 here and may move, so nothing is asked of it.
        if (before > static_cast<int>(std::string(c.path).size())) {
            EXPECT_EQ(from, before) << c.path;
        }
    }
}

struct LevelsCase {
    const char* path;
    std::vector<std::string> levels;
};

// Each level is the path up to the end of one part, shortest first, which is the order in which
// folders have to be made. The drive or server alone is no level, since it cannot be created. A
// trailing backslash repeats the last folder with the backslash added.
TEST(Dirs, PathLevelsAskedFor) {
    const LevelsCase cases[] = {
        {"C:\\Out\\docs\\", {"C:\\Out", "C:\\Out\\docs", "C:\\Out\\docs\\"}},
        {"\\\\srv\\share\\dir", {"\\\\srv\\share", "\\\\srv\\share\\dir"}},
        {"a\\b", {"a", "a\\b"}},
        {"x", {"x"}},
        {"C:\\", {"C:\\"}},
        {"C:", {}},
        {"", {}},
        {"\\\\srv", {}},
        // Would otherwise restart at the root for ever.
        {"\\", {}},
    };
    for (const LevelsCase& c : cases) EXPECT_EQ(PathLevels(c.path), c.levels) << c.path;
}

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(Dirs, StripTrailingBackslashRemovesOnlyOne) {
    const TextCase cases[] = {
        {"C:\\Temp\\", "C:\\Temp"}, {"C:\\", "C:"}, {"a\\\\", "a\\"}, {"abc", "abc"}, {"", ""}, {"\\", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(StripTrailingBackslash(c.input), c.expected) << c.input;
}

// Folder and file joined always give the path back, so the folder keeps its closing backslash or
// colon. A forward slash does not separate: "a/b" is all file name.
TEST(Dirs, FolderAndFileParts) {
    struct Case {
        const char* path;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"C:\\Out\\a.exe", "C:\\Out\\", "a.exe"}, {"C:a.exe", "C:", "a.exe"},
        {"SHORTCUT.PAK", "", "SHORTCUT.PAK"},     {"dir\\", "dir\\", ""},
        {"a/b", "", "a/b"},                       {"\\\\srv\\share\\f", "\\\\srv\\share\\", "f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(FilePart(c.path), c.file) << c.path;
    }
}

// Unlike DisplayFolder and MapRoot below, which take the placeholder in any case, this test for it
// accepts lower case only, though anywhere in the name.
TEST(Dirs, ContainsRootMatchesExactCase) {
    const std::pair<const char*, bool> cases[] = {
        {"<root>\\a.txt", true}, {"x<root>y", true},          {"DOCUMENT.PAK", false},
        {"<ROOT>\\a.txt", false}, {"<Root>\\a.txt", false},    {"<root", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ContainsRoot(name), expected) << name;
}

TEST(Dirs, DisplayFolder) {
    const TextCase cases[] = {
        {"<root>\\docs\\readme.txt", "docs"},
        {"<root>\\docs\\img\\logo.png", "docs\\img"},
        {"<root>\\setup.exe", "<root>"},
        {"<root>\\a.txt", "<root>"},
        {"<ROOT>\\sub\\a.txt", "sub"},
        {"<root>\\x\\<Root>\\y\\f", "x\\y"},
        {"SHORTCUT.PAK", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(DisplayFolder(c.input), c.expected) << c.input;
}

// Each placeholder is replaced, not just the first, and the backslash after it stays, so an empty
// destination turns "<root>\a.txt" into "\a.txt". A name without the placeholder comes back
// unchanged.
TEST(Dirs, MapRoot) {
    struct Case {
        const char* name;
        const char* destination;
        const char* expected;
    };
    const Case cases[] = {
        {"<root>\\docs\\readme.txt", "C:\\Out", "C:\\Out\\docs\\readme.txt"},
        {"<Root>\\a.txt", "D:\\Out", "D:\\Out\\a.txt"},
        {"<ROOT>\\a.exe", "C:\\Out", "C:\\Out\\a.exe"},
        {"SHORTCUT.PAK", "C:\\Out", "SHORTCUT.PAK"},
        {"<root>\\a\\<root>", "X", "X\\a\\X"},
        // The destination is not searched again, even when it holds the placeholder.
        {"<root>\\a", "<root>\\<root>", "<root>\\<root>\\a"},
        {"<root>\\a.txt", "", "\\a.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(MapRoot(c.name, c.destination), c.expected) << c.name;
}

class CreatePathLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be read before the current folder is changed below, or TearDown could not go
        // back.
        previous_ = std::filesystem::current_path();
        base_ = std::filesystem::path(TS_BINARY_DIR) / "dirs_test_tree";
        // Clears what an interrupted run may have left, so that no test finds its folders already
        // made.
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
        std::filesystem::current_path(base_);
    }
    void TearDown() override {
        // Leaves the tree before deleting it, because Windows does not remove a folder that is
        // some process's current one.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(base_);
    }
    std::filesystem::path previous_;
    std::filesystem::path base_;
};

TEST_F(CreatePathLevelsTest, CreatesEveryMissingLevelBelowTheCurrentFolder) {
    CreatePathLevels("x");
    CreatePathLevels("a\\b\\c\\");
    EXPECT_TRUE(std::filesystem::is_directory(base_ / "x"));
    EXPECT_TRUE(std::filesystem::is_directory(base_ / "a" / "b" / "c"));
}

TEST_F(CreatePathLevelsTest, ExistingLevelsAreLeftAsTheyAre) {
    std::filesystem::create_directories(base_ / "a" / "b");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the folders are asked for again.
    std::ofstream(base_ / "a" / "b" / "keep.txt") << "kept";
    CreatePathLevels("a\\b\\");
    CreatePathLevels("a\\b\\new");
    EXPECT_TRUE(std::filesystem::exists(base_ / "a" / "b" / "keep.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(base_ / "a" / "b" / "new"));
}

// A regular file stands where the first level should go, so none of the levels can be made. The
// caller gets no exception and no other sign of it, and the file must survive. Paths without any
// level, "" and "\", are just as quiet.
TEST_F(CreatePathLevelsTest, LevelThatCannotBeMadeIsPassedOverSilently) {
    std::ofstream(base_ / "file") << "a file where a folder would go";
    EXPECT_NO_THROW(CreatePathLevels("file\\sub\\deeper"));
    EXPECT_TRUE(std::filesystem::is_regular_file(base_ / "file"));
    EXPECT_NO_THROW(CreatePathLevels(""));
    EXPECT_NO_THROW(CreatePathLevels("\\"));
}

}  // namespace
