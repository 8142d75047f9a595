#include "platform/shelltree/ShellTree.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Gdi.h"

namespace {

struct PidlFree {
    void operator()(ITEMIDLIST* pidl) const { CoTaskMemFree(pidl); }
};
using TPidl = std::unique_ptr<ITEMIDLIST, PidlFree>;

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    T** Out() {
        Reset();
        return &p_;
    }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// COM for this thread while a tree lives; balanced even when COM was already on.
class TComScope {
public:
    TComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComScope() {
        if (ok_) CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool ok_;
};

// One folder in the tree; the tree item's lParam points to it.
struct Node {
    TPidl absolute;     // from the desktop
    bool listed = false;  // children inserted
};

struct Entry {
    std::wstring name;  // only shown: it never needs the program's own encoding
    TPidl absolute;
    bool hasSubfolders;
};

constexpr char kClassName[] = "TsShellTree";
constexpr int kTreeId = 1;
constexpr int kIndent = 19;  // pixels at 96 dpi

struct Icons {
    int normal = 0, open = 0, overlay = 0;
};

Icons IconsOf(const ITEMIDLIST* pidl) {
    Icons icons;
    SHFILEINFOW info{};
    const UINT common = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, common | SHGFI_OVERLAYINDEX)) {
        icons.normal = info.iIcon & 0x00FFFFFF;
        icons.overlay = (info.iIcon >> 24) & 0xFF;
    }
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, common | SHGFI_OPENICON))
        icons.open = info.iIcon;
    else
        icons.open = icons.normal;
    return icons;
}

std::wstring DisplayName(IShellFolder* folder, const ITEMIDLIST* child) {
    STRRET name{};
    wchar_t text[MAX_PATH] = L"";
    if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER, &name)))
        StrRetToBufW(&name, child, text, MAX_PATH);
    return text;
}

bool NameBefore(const Entry& a, const Entry& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.name.c_str(), -1, b.name.c_str(), -1) ==
           CSTR_LESS_THAN;
}

}  // namespace

// The shell side of the tree: COM, the desktop folder and one node per tree item.
struct TShellTree::Impl {
    TComScope com;  // first in, last out: every COM pointer below goes before it
    TComPtr<IShellFolder> desktop;
    std::vector<std::unique_ptr<Node>> nodes;
    HWND tree = nullptr;  // a child of the tree's window: it goes with that window

    static Node* NodeOf(LPARAM lParam) { return reinterpret_cast<Node*>(lParam); }

    HTREEITEM Insert(HTREEITEM parent, std::wstring name, TPidl absolute, bool hasSubfolders) {
        Icons icons = IconsOf(absolute.get());
        nodes.push_back(std::make_unique<Node>());
        Node* node = nodes.back().get();
        node->absolute = std::move(absolute);
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        TVITEMW& item = insert.item;
        item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
        item.pszText = name.data();
        item.iImage = icons.normal;
        item.iSelectedImage = icons.open;
        item.cChildren = hasSubfolders ? 1 : 0;
        item.lParam = reinterpret_cast<LPARAM>(node);
        item.state = INDEXTOOVERLAYMASK(icons.overlay);
        item.stateMask = TVIS_OVERLAYMASK;
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    // Inserts the subfolders of `node` below `item`, the first time it is opened. The shell
    // may ask the user about a drive without a medium: `owner` is that question's owner.
    void List(HTREEITEM item, Node* node, HWND owner) {
        if (!node || node->listed) return;
        node->listed = true;
        HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        std::vector<Entry> entries;
        if (!Subfolders(node->absolute.get(), owner, entries)) {
            // Not read this time (a drive not ready, a shell that failed for a moment): the
            // next opening asks again rather than showing an empty folder for good.
            node->listed = false;
            SetCursor(previous);
            return;
        }
        std::sort(entries.begin(), entries.end(), NameBefore);
        for (Entry& entry : entries) Insert(item, std::move(entry.name), std::move(entry.absolute), entry.hasSubfolders);
        if (entries.empty()) {
            TVITEMW change{};
            change.mask = TVIF_CHILDREN;
            change.hItem = item;
            change.cChildren = 0;
            SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
        }
        SetCursor(previous);
    }

    // False when the folder could not be read at all.
    bool Subfolders(const ITEMIDLIST* absolute, HWND owner, std::vector<Entry>& entries) {
        TComPtr<IShellFolder> bound;
        IShellFolder* folder = desktop.Get();
        if (absolute->mkid.cb != 0) {
            if (FAILED(desktop->BindToObject(absolute, nullptr, IID_IShellFolder,
                                             reinterpret_cast<void**>(bound.Out()))) ||
                !bound.Get())
                return false;
            folder = bound.Get();
        }
        TComPtr<IEnumIDList> items;
        const HRESULT listed = folder->EnumObjects(owner, SHCONTF_FOLDERS, items.Out());
        // S_FALSE: the shell has nothing to list there, which is an answer.
        if (listed == S_FALSE) return true;
        if (listed != S_OK || !items.Get()) return false;
        ITEMIDLIST* next = nullptr;
        while (items->Next(1, &next, nullptr) == S_OK) {
            TPidl child(next);
            const ITEMIDLIST* children[] = {child.get()};
            SFGAOF attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_STREAM;
            if (FAILED(folder->GetAttributesOf(1, children, &attributes))) continue;
            // Archives that the shell browses like folders are files to us.
            if (!(attributes & SFGAO_FOLDER) || (attributes & SFGAO_STREAM)) continue;
            TPidl combined(ILCombine(absolute, child.get()));
            if (!combined) continue;
            entries.push_back({DisplayName(folder, child.get()), std::move(combined),
                               (attributes & SFGAO_HASSUBFOLDER) != 0});
        }
        return true;
    }

    Node* Selected() const {
        if (!tree) return nullptr;
        auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (!item) return nullptr;
        TVITEMW query{};
        query.mask = TVIF_PARAM;
        query.hItem = item;
        if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
        return NodeOf(query.lParam);
    }
};

TShellTree::TShellTree(HWND parent, int controlId, int left, int top, int width, int height)
    : impl_(std::make_unique<Impl>()) {
    if (FAILED(SHGetDesktopFolder(impl_->desktop.Out())) || !impl_->desktop.Get())
        throw Exception("The shell's desktop folder cannot be opened.");
    ITEMIDLIST* root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root)) || !root)
        throw Exception("The shell's desktop folder cannot be opened.");
    TPidl rootPidl(root);

    CreateOwn(WS_EX_CONTROLPARENT, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, left, top, width, height, parent,
              reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), ui::TWindowClass{kClassName, 0});
    impl_->tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                      TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP,
                                  0, 0, width, height, Handle(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), GetModuleHandleW(nullptr),
                                  nullptr);
    if (!impl_->tree) {
        DestroyHandle();
        throw Exception("The folder tree cannot be created.");
    }

    SHFILEINFOW info{};
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(reinterpret_cast<LPCWSTR>(root), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    // The system's image list is shared by every program: the tree view never destroys it.
    if (images) SendMessageW(impl_->tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    ui::TClientDC screen(nullptr);
    int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
    SendMessageW(impl_->tree, TVM_SETINDENT, MulDiv(kIndent, dpi, 96), 0);

    std::wstring rootName;
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(root), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
        rootName = info.szDisplayName;
    HTREEITEM rootItem = impl_->Insert(TVI_ROOT, std::move(rootName), std::move(rootPidl), true);
    SendMessageW(impl_->tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(rootItem));
    SendMessageW(impl_->tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(rootItem));
}

// The windows go first, while the nodes that their items point to and COM still live.
TShellTree::~TShellTree() { DestroyHandle(); }

HWND TShellTree::TreeHandle() const { return impl_->tree; }

void TShellTree::SetBounds(int left, int top, int width, int height) {
    if (Handle()) MoveWindow(Handle(), left, top, width, height, TRUE);
}

bool TShellTree::Select(const std::string& path) {
    ITEMIDLIST* parsed = nullptr;
    std::wstring wide = text::Widen(path);
    if (FAILED(impl_->desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &parsed, nullptr)) || !parsed)
        return false;
    TPidl target(parsed);
    HWND tree = impl_->tree;
    // From the desktop down, each level opened and the child on the way taken, as a person
    // would click through them.
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item) {
        TVITEMW query{};
        query.mask = TVIF_PARAM;
        query.hItem = item;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
        Node* node = Impl::NodeOf(query.lParam);
        if (node && ILIsEqual(node->absolute.get(), target.get())) {
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
            return true;
        }
        impl_->List(item, node, Handle());
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        auto child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        for (; child; child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
            query.hItem = child;
            SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
            const Node* candidate = Impl::NodeOf(query.lParam);
            if (candidate && (ILIsEqual(candidate->absolute.get(), target.get()) ||
                              ILIsParent(candidate->absolute.get(), target.get(), FALSE)))
                break;
        }
        item = child;
    }
    return false;
}

std::string TShellTree::Path() const {
    Node* node = impl_->Selected();
    wchar_t path[MAX_PATH] = L"";
    if (!node || !SHGetPathFromIDListW(node->absolute.get(), path)) return "";
    return text::Narrow(path);
}

LRESULT TShellTree::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND tree = impl_->tree;
    switch (message) {
    case WM_SIZE:
        if (tree) MoveWindow(tree, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (tree) SetFocus(tree);
        return 0;
    case WM_SETFONT:
        if (tree) SendMessageW(tree, WM_SETFONT, wParam, lParam);
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (Notify(*reinterpret_cast<NMHDR*>(lParam), result)) return result;
        break;
    }
    case WM_DESTROY:  // the tree view goes next; what it reports while it goes is of no interest
        impl_->tree = nullptr;
        break;
    }
    return CallDefault(message, wParam, lParam);
}

bool TShellTree::Notify(const NMHDR& header, LRESULT& result) {
    if (!impl_->tree || header.hwndFrom != impl_->tree) return false;
    // The tree speaks UTF-16 to its Unicode parent; the two forms' items differ only in the
    // text's type, which is not read here.
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    switch (header.code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW:
        if (change.action & TVE_EXPAND)
            impl_->List(change.itemNew.hItem, Impl::NodeOf(change.itemNew.lParam), Handle());
        result = FALSE;
        return true;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
        if (OnChange) OnChange();
        return true;
    }
    return false;
}
