/*
 * Runs the message loop and keeps a list of the forms, which it does not own. Run shows the main
 * form, then takes messages one at a time until terminated_ is set; ProcessMessages empties the
 * queue the same way without waiting. A message is first offered to the form it belongs to, for
 * keyboard navigation, and dispatched here only if the form did not take it.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Form.h"

namespace ui {

TApplication Application;

TApplication::~TApplication() {
    if (icon_) DestroyIcon(icon_);
}

void TApplication::Initialize() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time because older Windows versions lack the function; there the call is
    // skipped. It has to run before the process makes its first window.
    auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
    if (setContext) setContext(reinterpret_cast<HANDLE>(-4));  // per monitor, version 2
}

void TApplication::LoadControlLibraries() {
    comctl::Initialize();
    static const bool richEditLoaded = LoadLibraryA("msftedit.dll") != nullptr;
    (void)richEditLoaded;
}

std::string TApplication::ExeName() const { return os::ExeName(); }

HICON TApplication::Icon() const {
    if (icon_) return icon_;
    // LoadIconA returns shared icons, so neither this one nor the stock fallback may be destroyed,
    // unlike icon_.
    static HICON own = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    return own ? own : LoadIconA(nullptr, IDI_APPLICATION);
}

void TApplication::LoadIconFromFile(const std::string& path) {
    HANDLE icon =
        LoadImageW(nullptr, text::Widen(path).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    if (!icon) {
        const DWORD error = GetLastError();  // before the message's allocations can change it
        throw Exception("Cannot load the icon " + path + ". " + os::ErrorText(error));
    }
    // The old icon goes only after the new one has loaded, so a failed load leaves the current
    // icon in place.
    if (icon_) DestroyIcon(icon_);
    icon_ = static_cast<HICON>(icon);
    for (TForm* form : forms_) form->UpdateIcon();
}

void TApplication::AddForm(TForm* form) {
    if (!mainForm_) mainForm_ = form;
    forms_.push_back(form);
}

void TApplication::RemoveForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (mainForm_ == form) mainForm_ = nullptr;
}

std::vector<HWND> TApplication::TopLevelWindows() const {
    std::vector<HWND> windows;
    for (TForm* form : forms_)
        if (form->Handle() && IsWindowVisible(form->Handle())) windows.push_back(form->Handle());
    return windows;
}

bool TApplication::IsFormMessage(MSG& message) {
    // A message for a child control belongs to the form at the root of its parent chain.
    // IsDialogMessageW also dispatches what it takes, so the caller must not dispatch such a
    // message again.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (TForm* form : forms_)
        if (form->Handle() == root) return IsDialogMessageW(root, &message) != FALSE;
    return false;
}

bool TApplication::HandleOneMessage(bool wait) {
    MSG message;
    if (wait) {
        // 0 means WM_QUIT and -1 an error; both end the loop.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            terminated_ = true;
            PostQuitMessage(0);  // the loops further out end too
            return false;
        }
    } else {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
        if (message.message == WM_QUIT) {
            terminated_ = true;
            PostQuitMessage(0);
            return false;
        }
    }
    if (!IsFormMessage(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void TApplication::ProcessMessages() {
    while (!terminated_ && HandleOneMessage(false)) {
    }
}

void TApplication::Run() {
    if (mainForm_) {
        try {
            mainForm_->Show();
        } catch (const std::exception& error) {
            ShowException(error);
        }
    }
    while (!terminated_ && HandleOneMessage(true)) {
    }
}

void TApplication::Terminate() {
    // Posted on the first call only; it also wakes a loop that is waiting in GetMessageW.
    if (!terminated_) PostQuitMessage(0);
    terminated_ = true;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    HWND owner = GetActiveWindow();
    return ::MessageBoxW(owner, text::Widen(text).c_str(), text::Widen(caption).c_str(), flags);
}

std::string TApplication::ErrorBoxText(const std::string& message) {
    // The cast keeps UTF-8 bytes above 127 from comparing as negative. "Done" becomes "Done.",
    // while "Done!" stays, since "!" is 33 and "." is 46.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

void TApplication::ShowException(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    MessageBox(ErrorBoxText(own ? own->Message() : error.what()), title_, MB_OK | MB_ICONERROR);
}

}  // namespace ui
