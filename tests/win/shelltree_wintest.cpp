// The folder tree on the real shell namespace of the Wine prefix: what the root is, the path
// of virtual and file-system folders, and that a level is listed only when opened, folders
// only, sorted by name.
#include "platform/shelltree/ShellTree.h"
#include "platform/ui/Application.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A snapshot of one tree item: the text is a copy, while the handle is good only as long as the
// control keeps the item.
struct Item {
    std::string text;
    HTREEITEM handle;
    int children;  // whether the item shows a button
};

// Gives each test a fresh tree inside a host window that is never shown; changes_ counts the
// OnChange calls.
class ShellTreeTest : public testing::Test {
protected:
    void SetUp() override {
        ui::Application.LoadControlLibraries();
        host_ = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, host_);
        tree_ = std::make_unique<TShellTree>(host_, 100, 0, 0, 380, 360);
        // Attached after construction, so a selection made while the tree is being built is not
        // counted in changes_.
        tree_->OnChange = [this] { ++changes_; };
        view_ = tree_->TreeHandle();
    }
    void TearDown() override {
        // Destroying a window destroys its child windows too, so the tree object goes first, while
        // its host still exists.
        tree_.reset();
        DestroyWindow(host_);
    }

    HTREEITEM Root() const { return TreeView_GetRoot(view_); }

    // Reads the direct children in display order without expanding anything, so an empty result
    // can show that a level has not been listed yet.
    std::vector<Item> Children(HTREEITEM parent) const {
        std::vector<Item> items;
        for (HTREEITEM child = TreeView_GetChild(view_, parent); child; child = TreeView_GetNextSibling(view_, child)) {
            char text[MAX_PATH] = "";
            TVITEMA query{};
            query.mask = TVIF_TEXT | TVIF_CHILDREN;
            query.hItem = child;
            query.pszText = text;
            query.cchTextMax = sizeof text;
            TreeView_GetItem(view_, &query);
            items.push_back({text, child, query.cChildren});
        }
        return items;
    }

    // Opens `parent` and returns its child whose text contains `part`.
    HTREEITEM Open(HTREEITEM parent, const std::string& part) const {
        // Expanding comes first because a level has no items until it is opened. The first match
        // wins, and nullptr means none matched, so callers assert on the result.
        TreeView_Expand(view_, parent, TVE_EXPAND);
        for (const Item& item : Children(parent))
            if (item.text.find(part) != std::string::npos) return item.handle;
        return nullptr;
    }

    std::string SelectAndReadPath(HTREEITEM item) {
        TreeView_SelectItem(view_, item);
        return tree_->Path();
    }

    HWND host_ = nullptr;
    HWND view_ = nullptr;
    std::unique_ptr<TShellTree> tree_;
    int changes_ = 0;
};

// Asks the shell for the folder's display name, since that text can differ with the system's
// language. SHGFI_PIDL makes the first argument an item list instead of a path; the list belongs
// to the caller and is freed here.
std::string ShellName(int folder) {
    ITEMIDLIST* pidl = nullptr;
    SHGetSpecialFolderLocation(nullptr, folder, &pidl);
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
    CoTaskMemFree(pidl);
    return info.szDisplayName;
}

TEST_F(ShellTreeTest, StartsAtTheDesktopOpenedAndSelected) {
    char desktop[MAX_PATH] = "";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
    EXPECT_EQ(Root(), TreeView_GetSelection(view_));
    EXPECT_EQ(std::string(desktop), tree_->Path());
    EXPECT_FALSE(Children(Root()).empty());
    EXPECT_EQ(nullptr, TreeView_GetNextSibling(view_, Root()));
}

TEST_F(ShellTreeTest, PathOfVirtualAndFileSystemFolders) {
    HTREEITEM computer = Open(Root(), ShellName(CSIDL_DRIVES));
    ASSERT_NE(nullptr, computer);
    HTREEITEM drive = Open(computer, "(C:)");
    ASSERT_NE(nullptr, drive);
    // The desktop's expected path is read while this array is built, when the root is still
    // selected, because Open only expands.
    struct {
        const char* name;
        HTREEITEM item;
        std::string path;
    } cases[] = {
        {"the computer has no path", computer, ""},
        {"a drive is its root folder", drive, "C:\\"},
        {"the desktop again", Root(), tree_->Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path, SelectAndReadPath(c.item));
    }
    // Computer, drive and root each differ from the selection before them, so each counts once.
    // Starting with the root, which is already selected, would have brought no change.
    EXPECT_EQ(3, changes_);
}

TEST_F(ShellTreeTest, ListsFoldersOnlySortedByNameWhenOpened) {
    const std::string base = "C:\\shelltree-test";
    // Parents come before their subfolders, as CreateDirectoryA makes one level at a time. Its
    // result is ignored, so folders that already exist do no harm.
    for (const char* folder : {"", "\\beta", "\\Alpha", "\\gamma", "\\gamma\\inner"})
        CreateDirectoryA((base + folder).c_str(), nullptr);
    // The name would sort ahead of the folders, so a listed file would raise the count to four and
    // take the first place.
    HANDLE file = CreateFileA((base + "\\aaa-file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);

    HTREEITEM computer = Open(Root(), ShellName(CSIDL_DRIVES));
    ASSERT_NE(nullptr, computer);
    HTREEITEM drive = Open(computer, "(C:)");
    ASSERT_NE(nullptr, drive);
    HTREEITEM folder = Open(drive, "shelltree-test");
    ASSERT_NE(nullptr, folder);
    EXPECT_TRUE(Children(folder).empty()) << "listed before it was opened";

    TreeView_Expand(view_, folder, TVE_EXPAND);
    std::vector<Item> children = Children(folder);
    ASSERT_EQ(3u, children.size());
    const char* expected[] = {"Alpha", "beta", "gamma"};
    // The folders were created as beta, Alpha, gamma, so finding Alpha first shows sorting by
    // name, not creation order.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(expected[i], children[i].text);
    // Opening a folder without subfolders takes its button away.
    TreeView_Expand(view_, children[0].handle, TVE_EXPAND);
    // gamma holds a subfolder, so it keeps its button (1) after opening, while the empty Alpha
    // drops to 0.
    TreeView_Expand(view_, children[2].handle, TVE_EXPAND);
    std::vector<Item> after = Children(folder);
    EXPECT_EQ(0, after[0].children);
    EXPECT_EQ(1, after[2].children);
    std::vector<Item> inner = Children(children[2].handle);
    ASSERT_EQ(1u, inner.size());
    EXPECT_EQ("inner", inner[0].text);
    // beta was never opened, so this also shows that a path can be read without listing the
    // folder.
    EXPECT_EQ(base + "\\beta", SelectAndReadPath(children[1].handle));
}

}  // namespace
