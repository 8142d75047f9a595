// Reading another process's tree view: the tree messages carry pointers, so their buffers
// must live inside that process.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

// Memory inside another process, released with the object.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size) : process_(process) {
        address_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteMemory() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    char* At(size_t offset) const { return static_cast<char*>(address_) + offset; }
    void Write(const void* data, size_t size) { WriteProcessMemory(process_, address_, data, size, nullptr); }
    std::string ReadText(size_t offset, size_t size) {
        std::string text(size, '\0');
        ReadProcessMemory(process_, At(offset), text.data(), size, nullptr);
        return text.c_str();
    }
    // A UTF-16 text of at most `characters` units, as the wide messages leave it.
    std::wstring ReadWideText(size_t offset, size_t characters) {
        std::wstring text(characters, L'\0');
        ReadProcessMemory(process_, At(offset), text.data(), characters * sizeof(wchar_t), nullptr);
        return text.c_str();
    }

private:
    HANDLE process_;
    void* address_;
};

// The item's text in UTF-8.
inline std::string TreeText(HANDLE process, HWND tree, HTREEITEM item) {
    RemoteMemory memory(process, sizeof(TVITEMW) + MAX_PATH * sizeof(wchar_t));
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof query));
    query.cchTextMax = MAX_PATH;
    memory.Write(&query, sizeof query);
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.At(0)));
    const std::wstring wide = memory.ReadWideText(sizeof query, MAX_PATH);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

// Opens `parent` and returns its child whose text contains `part`; null when there is none.
inline HTREEITEM FindTreeChild(HANDLE process, HWND tree, HTREEITEM parent, const std::string& part) {
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)))
        if (TreeText(process, tree, item).find(part) != std::string::npos) return item;
    return nullptr;
}

// What `parent` shows below it, for a failure's message: "a | b | c", or "nothing".
inline std::string TreeChildrenText(HANDLE process, HWND tree, HTREEITEM parent) {
    std::string texts;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)))
        texts += (texts.empty() ? "" : " | ") + TreeText(process, tree, item);
    return texts.empty() ? "nothing" : texts;
}
