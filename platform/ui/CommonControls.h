// The common-controls library, loaded with the first window that needs it rather than with
// the program: loading it makes the system start its desktop, which a run that shows no
// window (a silent start) should not wait for.
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace ui::comctl {

// Loads the library and registers its window classes, once; later calls do nothing.
void Initialize();

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
BOOL ImageList_Destroy(HIMAGELIST list);

}  // namespace ui::comctl
