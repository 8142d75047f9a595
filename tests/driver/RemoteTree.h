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

private:
    HANDLE process_;
    void* address_;
};

inline std::string TreeText(HANDLE process, HWND tree, HTREEITEM item) {
    RemoteMemory memory(process, sizeof(TVITEMA) + MAX_PATH);
    TVITEMA query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = memory.At(sizeof query);
    query.cchTextMax = MAX_PATH;
    memory.Write(&query, sizeof query);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(memory.At(0)));
    return memory.ReadText(sizeof query, MAX_PATH);
}

// Opens `parent` and returns its child whose text contains `part`; null when there is none.
inline HTREEITEM FindTreeChild(HANDLE process, HWND tree, HTREEITEM parent, const std::string& part) {
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)))
        if (TreeText(process, tree, item).find(part) != std::string::npos) return item;
    return nullptr;
}
