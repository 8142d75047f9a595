// One C++ object per window handle. Every window of the program, our own classes and the
// system's controls alike, runs through one window procedure that dispatches to the
// object's HandleMessage and shows any exception that leaves a handler.
#pragma once
#include <windows.h>

namespace ui {

class TWindow {
public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const { return handle_; }
    // The object behind a window handle of ours; nullptr for foreign windows.
    static TWindow* FromHandle(HWND window);

    // A notification from the system control behind this object, sent to its parent
    // (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*); returns whether it was handled.
    virtual bool Reflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    TWindow() = default;

    // A window of our own class "TsWindow".
    void CreateOwn(DWORD exStyle, const char* caption, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menuOrId);
    // A system control (BUTTON, EDIT, ...), subclassed onto our window procedure.
    void CreateSystem(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y,
                      int width, int height, HWND parent, HMENU menuOrId);
    void DestroyHandle();

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);
    // Passes WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* on to the child they come from.
    bool ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Attach(HWND window);

    HWND handle_ = nullptr;
    WNDPROC systemProc_ = nullptr;  // set for subclassed system controls
};

}  // namespace ui
