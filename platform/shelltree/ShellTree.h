// Our folder tree of the shell namespace: the desktop at the root, then its virtual folders,
// drives and file-system folders, folders only, each level listed when it is first opened,
// sorted by name, with the system's icons. Windows only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Window.h"

class TShellTree : public ui::TWindow {
public:
    // Raised after the selection moved to another folder.
    std::function<void()> OnChange;

    // Makes the tree inside `parent` at the given place (pixels), with the desktop selected
    // and opened. Raises Exception when the shell's desktop folder cannot be reached.
    TShellTree(HWND parent, int controlId, int left, int top, int width, int height);
    ~TShellTree() override;

    // Handle() is the window that holds the tree (give it focus, move it, enable it);
    // this is the system tree view inside it.
    HWND TreeHandle() const;
    void SetBounds(int left, int top, int width, int height);

    // The file-system path of the selected folder, empty when nothing is selected or the
    // selection is a virtual folder with no path of its own (the computer, the network).
    std::string Path() const;
    // Opens the tree down to the folder of this file-system path and selects it; false (and
    // the selection as it was) when the shell knows no such folder.
    bool Select(const std::string& path);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Notify(const NMHDR& header, LRESULT& result);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
