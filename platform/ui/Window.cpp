#include "platform/ui/Window.h"

#include <exception>
#include <string>

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonControls.h"

namespace ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x5473;  // any number unique among a control's subclasses

// The object whose window CreateWindowEx is making. A top-level window's first
// WM_GETMINMAXINFO comes before WM_NCCREATE, and so before the object is attached: it goes to
// this object, so that a form's minimum size holds from its first size on.
TWindow* creating = nullptr;

// Our classes are Unicode classes: their windows take and give every text as UTF-16, so that
// a caption shows in any language whatever the system's ANSI code page.
void RegisterOnce(const std::wstring& name, UINT style, WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExW(instance, name.c_str(), &windowClass)) return;
    windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name.c_str();
    if (!RegisterClassExW(&windowClass)) throw Exception("Cannot register the window class.");
}

}  // namespace

TWindow::~TWindow() { DestroyHandle(); }

void TWindow::CreateOwn(DWORD exStyle, const char* caption, DWORD style, int x, int y, int width, int height,
                        HWND parent, HMENU menuOrId, const TWindowClass& windowClass) {
    const std::wstring className = text::Widen(windowClass.name);
    RegisterOnce(className, windowClass.style, &TWindow::WindowProc);
    TWindow* outer = creating;  // a window made while another one is being made
    creating = this;
    HWND window = CreateWindowExW(exStyle, className.c_str(), text::Widen(caption).c_str(), style, x, y, width,
                                  height, parent, menuOrId, GetModuleHandleW(nullptr), this);
    creating = outer;
    if (!window) {
        handle_ = nullptr;
        throw Exception("Cannot create a window.");
    }
}

void TWindow::CreateSystem(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y,
                           int width, int height, HWND parent, HMENU menuOrId) {
    // Made through the wide call, the control is a Unicode window, and so are the texts that
    // its messages carry.
    HWND window = CreateWindowExW(exStyle, text::Widen(className).c_str(), text::Widen(caption).c_str(), style, x, y,
                                  width, height, parent, menuOrId, GetModuleHandleW(nullptr), nullptr);
    if (!window) throw Exception(std::string("Cannot create a control of class ") + className + ".");
    handle_ = window;
    subclassed_ = true;
    comctl::SetWindowSubclass(window, &TWindow::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void TWindow::DestroyHandle() {
    if (handle_) DestroyWindow(handle_);  // WM_NCDESTROY detaches the object
    handle_ = nullptr;
}

LRESULT TWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallDefault(message, wParam, lParam);
}

LRESULT TWindow::CallDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    if (subclassed_) return comctl::DefSubclassProc(handle_, message, wParam, lParam);
    return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT TWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        Application.ShowException(error);
    } catch (...) {
        Application.ShowException(Exception("Unknown error"));
    }
    return 0;
}

LRESULT CALLBACK TWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<TWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        object = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) object->handle_ = window;
    } else if (!object && creating && message != WM_NCDESTROY) {
        object = creating;
        object->handle_ = window;
    }
    if (!object) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window's last message: whatever the object does next, it has no window.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        object->handle_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return object->Dispatch(message, wParam, lParam);
}

LRESULT CALLBACK TWindow::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
    auto* object = reinterpret_cast<TWindow*>(data);
    if (message == WM_NCDESTROY) {
        comctl::RemoveWindowSubclass(window, &TWindow::SubclassProc, kSubclassId);
        object->handle_ = nullptr;
        object->subclassed_ = false;
        return comctl::DefSubclassProc(window, message, wParam, lParam);
    }
    return object->Dispatch(message, wParam, lParam);
}

}  // namespace ui
