/*
 * Forwards a few common-controls calls to functions looked up at run time. The wrappers go through
 * EntryPoints, whose first call loads the library, resolves the functions and registers the window
 * classes; later calls reuse the same table. Whichever wrapper is called first therefore does the
 * loading, and raises Exception if a function cannot be found.
 */
#include "platform/ui/CommonControls.h"

#include "platform/Exceptions.h"

namespace ui::comctl {
namespace {

// decltype takes each signature from the system header without creating a link to the function.
// The leading :: picks the system's function rather than the wrapper of the same name in this
// namespace.
struct TEntryPoints {
    decltype(&::InitCommonControlsEx) initCommonControlsEx;
    decltype(&::SetWindowSubclass) setWindowSubclass;
    decltype(&::RemoveWindowSubclass) removeWindowSubclass;
    decltype(&::DefSubclassProc) defSubclassProc;
    decltype(&::ImageList_Create) imageListCreate;
    decltype(&::ImageList_Add) imageListAdd;
    decltype(&::ImageList_Destroy) imageListDestroy;
};

template <class Function>
void Resolve(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Loaded through the program's manifest, so that the controls have the visual styles.
const TEntryPoints& EntryPoints() {
    // A local static is initialised once, even when several threads call. If the lambda throws, it
    // stays uninitialised and the next call tries again.
    static const TEntryPoints entries = [] {
        HMODULE library = LoadLibraryW(L"comctl32.dll");
        TEntryPoints e{};
        Resolve(library, "InitCommonControlsEx", e.initCommonControlsEx);
        Resolve(library, "SetWindowSubclass", e.setWindowSubclass);
        Resolve(library, "RemoveWindowSubclass", e.removeWindowSubclass);
        Resolve(library, "DefSubclassProc", e.defSubclassProc);
        Resolve(library, "ImageList_Create", e.imageListCreate);
        Resolve(library, "ImageList_Add", e.imageListAdd);
        Resolve(library, "ImageList_Destroy", e.imageListDestroy);
        // One missing function fails the whole table, so the wrappers need no null checks of their
        // own.
        if (!e.initCommonControlsEx || !e.setWindowSubclass || !e.removeWindowSubclass || !e.defSubclassProc ||
            !e.imageListCreate || !e.imageListAdd || !e.imageListDestroy)
            throw Exception("The common controls library cannot be loaded.");
        INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        // Has to follow the check, since it already calls through the table.
        e.initCommonControlsEx(&classes);
        return e;
    }();
    return entries;
}

}  // namespace

void Initialize() { EntryPoints(); }

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
    return EntryPoints().setWindowSubclass(window, procedure, id, data);
}
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
    return EntryPoints().removeWindowSubclass(window, procedure, id);
}
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return EntryPoints().defSubclassProc(window, message, wParam, lParam);
}
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow) {
    return EntryPoints().imageListCreate(width, height, flags, initial, grow);
}
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return EntryPoints().imageListAdd(list, image, mask); }
BOOL ImageList_Destroy(HIMAGELIST list) { return EntryPoints().imageListDestroy(list); }

}  // namespace ui::comctl
