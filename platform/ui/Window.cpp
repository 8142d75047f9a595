#include "platform/ui/Window.h"

#include <exception>

#include "platform/Exceptions.h"
#include "platform/ui/Application.h"

namespace ui {
namespace {

const char kObjectProperty[] = "TsObject";
const char kClassName[] = "TsWindow";

void RegisterOwnClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcA;  // replaced per window by Attach
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExA(&windowClass)) throw Exception("Cannot register the window class.");
    registered = true;
}

}  // namespace

TWindow::~TWindow() { DestroyHandle(); }

TWindow* TWindow::FromHandle(HWND window) {
    return window ? static_cast<TWindow*>(GetPropA(window, kObjectProperty)) : nullptr;
}

void TWindow::Attach(HWND window) {
    handle_ = window;
    SetPropA(window, kObjectProperty, this);
    systemProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWindow::WindowProc)));
}

void TWindow::CreateOwn(DWORD exStyle, const char* caption, DWORD style, int x, int y, int width, int height,
                        HWND parent, HMENU menuOrId) {
    RegisterOwnClass();
    HWND window = CreateWindowExA(exStyle, kClassName, caption, style, x, y, width, height, parent, menuOrId,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) throw Exception("Cannot create a window.");
    Attach(window);
    systemProc_ = DefWindowProcA;
}

void TWindow::CreateSystem(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y,
                           int width, int height, HWND parent, HMENU menuOrId) {
    HWND window = CreateWindowExA(exStyle, className, caption, style, x, y, width, height, parent, menuOrId,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) throw Exception(std::string("Cannot create a control of class ") + className + ".");
    Attach(window);
}

void TWindow::DestroyHandle() {
    if (handle_) DestroyWindow(handle_);  // WM_NCDESTROY clears handle_
    handle_ = nullptr;
}

LRESULT TWindow::CallDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(systemProc_ ? systemProc_ : DefWindowProcA, handle_, message, wParam, lParam);
}

bool TWindow::Reflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool TWindow::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND child = nullptr;
    if (message == WM_NOTIFY)
        child = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
    else
        child = reinterpret_cast<HWND>(lParam);
    TWindow* target = FromHandle(child);
    return target && target != this && target->Reflected(message, wParam, lParam, result);
}

LRESULT TWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
        LRESULT result = 0;
        if (ReflectToChild(message, wParam, lParam, result)) return result;
        break;
    }
    }
    return CallDefault(message, wParam, lParam);
}

LRESULT CALLBACK TWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* object = FromHandle(window);
    if (!object) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        WNDPROC previous = object->systemProc_;
        RemovePropA(window, kObjectProperty);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        object->handle_ = nullptr;
        return CallWindowProcA(previous, window, message, wParam, lParam);
    }
    try {
        return object->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        Application.ShowException(error);
    } catch (...) {
        Application.ShowException(Exception("Unknown error"));
    }
    return 0;
}

}  // namespace ui
