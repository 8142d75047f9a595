/*
 * Subclasses a form's window to carry the keyboard focus across activations. UseDialogKeyboard
 * allocates one HWND, which KeyboardProc receives with every message as its reference data:
 * deactivation writes the focused control into it and the next activation reads it back. Messages
 * it does not answer itself go on to the window's own procedure.
 */
#include "platform/ui/DialogKeyboard.h"

#include <commctrl.h>

namespace ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x7346;  // any number unique among this window's subclasses

bool IsPushButton(HWND window) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiA(name, "Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// An ordinary window's default activation puts the focus on the frame itself.
LRESULT CALLBACK KeyboardProc(HWND form, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* saved = reinterpret_cast<HWND*>(data);
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(form, focus)) *saved = focus;
            return DefSubclassProc(form, message, wParam, lParam);
        } else {
            // The default handling runs first; the other way round it would take the focus away
            // from the control again.
            LRESULT result = DefSubclassProc(form, message, wParam, lParam);
            HWND target = *saved && IsChild(form, *saved) && IsWindowEnabled(*saved) && IsWindowVisible(*saved)
                              ? *saved
                              : GetNextDlgTabItem(form, nullptr, FALSE);
            // A nonzero HIWORD means the window is minimized, when no control should take the
            // focus.
            if (target && !HIWORD(wParam)) SetFocus(target);
            return result;
        }
    case DM_GETDEFID: {
        // IsDialogMessage asks this for Enter; a focused push button is the default meanwhile.
        HWND focus = GetFocus();
        if (focus && IsChild(form, focus) && IsPushButton(focus)) return MAKELONG(GetDlgCtrlID(focus), DC_HASDEFID);
        break;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(form, KeyboardProc, kSubclassId);
        // WM_NCDESTROY is the last message a window gets, so nothing reads the saved handle
        // afterwards.
        delete saved;
        break;
    }
    return DefSubclassProc(form, message, wParam, lParam);
}

}  // namespace

void UseDialogKeyboard(HWND form) {
    auto* saved = new HWND(nullptr);
    if (!SetWindowSubclass(form, KeyboardProc, kSubclassId, reinterpret_cast<DWORD_PTR>(saved))) delete saved;
}

}  // namespace ui
