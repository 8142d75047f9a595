#include "platform/shell/FastShellLink.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdint>

#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

namespace {

// Joins the thread's apartment for the life of one call; the program may already have
// done so, in which case this only balances the count.
class ComApartment {
public:
    ComApartment() : joined_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComApartment() {
        if (joined_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool joined_;
};

template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (pointer_) pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    void** Receive() { return reinterpret_cast<void**>(&pointer_); }
    Interface* operator->() const { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

[[noreturn]] void RaiseOleError(HRESULT result) {
    std::string text = os::ErrorText(static_cast<uint32_t>(result));
    if (text.empty()) {
        // Spelled by hand: the formatted-print family would bring its whole engine (about
        // 20 KB) into the runtime for this one line.
        const char* digits = "0123456789ABCDEF";
        std::string code(8, '0');
        for (uint32_t value = static_cast<uint32_t>(result), i = 8; i-- > 0; value >>= 4) code[i] = digits[value & 15];
        text = "OLE error " + code;
    }
    throw Exception(text);
}

int CsidlOf(TShellFolder folder) {
    switch (folder) {
        case sfStartMenu: return CSIDL_STARTMENU;
        case sfProgramsMenu: return CSIDL_PROGRAMS;
        case sfStartup: return CSIDL_STARTUP;
        case sfMyDocuments: return CSIDL_PERSONAL;
        case sfSendTo: return CSIDL_SENDTO;
        case sfDesktop: break;
    }
    return CSIDL_DESKTOPDIRECTORY;
}

int ShowCommandOf(TRunAs runAs) {
    switch (runAs) {
        case raMinimized: return SW_SHOWMINNOACTIVE;
        case raMaximized: return SW_SHOWMAXIMIZED;
        case raNormal: break;
    }
    return SW_SHOWNORMAL;
}

}  // namespace

std::string TFastShellLink::ShellFolderPath(TShellFolder folder, bool create) {
    wchar_t path[MAX_PATH] = {};
    const int csidl = CsidlOf(folder) | (create ? CSIDL_FLAG_CREATE : 0);
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
    return text::Narrow(path);
}

void TFastShellLink::CreateLink() {
    ComApartment apartment;
    ComRef<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      link.Receive());
    if (FAILED(result)) RaiseOleError(result);
    ComRef<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.Receive());
    if (FAILED(result)) RaiseOleError(result);

    // A target that does not exist yet is still recorded (the call then says S_FALSE).
    link->SetPath(text::Widen(LinkTarget).c_str());
    link->SetWorkingDirectory(text::Widen(WorkingDirectory).c_str());
    link->SetArguments(text::Widen(ParamString).c_str());
    // Saved as 0 unless set, which some shells read as "hidden".
    link->SetShowCmd(ShowCommandOf(RunAs));

    const std::string shellFolder = ShellFolderPath(CreateIn.ShellFolder, CreateIn.CreatePath);
    // Without the user's folder the link would land relative to the current drive.
    if (shellFolder.empty()) throw Exception("the user's folder for it is not known");
    const std::string folder = LinkFolder(shellFolder, CreateIn.Subfolder);
    if (CreateIn.CreatePath) {
        const std::string withoutBackslash = folder.substr(0, folder.size() - 1);
        SHCreateDirectoryExW(nullptr, text::Widen(withoutBackslash).c_str(), nullptr);
    }
    std::wstring path;
    if (!text::WidenName(folder + LinkName + ".lnk", path)) throw Exception("its name is not UTF-8");
    result = file->Save(path.c_str(), TRUE);
    if (FAILED(result)) RaiseOleError(result);
}
