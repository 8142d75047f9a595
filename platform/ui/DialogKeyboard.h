// What the system's dialog manager does for dialog boxes, for our dialog forms (ordinary
// windows): the first control in tab order takes the focus when the form is first
// activated, the control that had it gets it back when the form is activated again (after a
// message box, or after the user switched windows), and Enter presses the push button that
// has the focus, or else the default button.
#pragma once
#include <windows.h>

namespace ui {

// Call once after the form's window exists; ends by itself with the window.
void UseDialogKeyboard(HWND form);

}  // namespace ui
