// One C++ object per window handle of ours. A window of our own classes carries its object
// from its first message to its last: the object travels in CreateWindowEx's lpParam, is
// attached at WM_NCCREATE and detached at WM_NCDESTROY, and one window procedure dispatches
// every message to the object's HandleMessage. System controls (BUTTON, EDIT, ...) are
// subclassed onto the same HandleMessage. Any exception that leaves a handler stops at the
// window procedure and is shown in the application's error box.
#pragma once
#include <windows.h>

namespace ui {

// A window class of ours; registered on first use.
struct TWindowClass {
    const char* name = "TsWindow";
    UINT style = CS_DBLCLKS;
};

class TWindow {
public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const { return handle_; }

protected:
    TWindow() = default;

    // A window of one of our classes, attached to this object from its first message on.
    void CreateOwn(DWORD exStyle, const char* caption, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menuOrId, const TWindowClass& windowClass = TWindowClass{});
    // A system control (BUTTON, EDIT, ...), subclassed onto HandleMessage once it exists.
    void CreateSystem(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menuOrId);
    // Destroys the window; a derived class whose handlers use its own members calls this in
    // its destructor, while those members still live.
    void DestroyHandle();

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // What the window would do without this object: DefWindowProc, or the system control's
    // own procedure.
    LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR object);
    // HandleMessage with the error box as the boundary for exceptions.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    bool subclassed_ = false;
};

}  // namespace ui
