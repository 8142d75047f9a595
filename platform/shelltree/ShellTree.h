// Our folder tree of the shell namespace: the desktop at the root, then its virtual folders,
// drives and file-system folders, folders only, each level listed when it is first opened,
// sorted by name, with the system's icons. Windows only.
#pragma once
#include <functional>
#include <memory>
#include <string>

struct HWND__;

class TShellTree {
public:
    // Raised after the selection moved to another folder.
    std::function<void()> OnChange;

    // Makes the tree inside `parent` at the given place (pixels), with the desktop selected
    // and opened. Raises Exception when the shell's desktop folder cannot be reached.
    TShellTree(HWND__* parent, int controlId, int left, int top, int width, int height);
    ~TShellTree();
    TShellTree(const TShellTree&) = delete;
    TShellTree& operator=(const TShellTree&) = delete;

    // The window that holds the tree (give it focus, move it, enable it).
    HWND__* Handle() const;
    // The system tree view inside it.
    HWND__* TreeHandle() const;
    void SetBounds(int left, int top, int width, int height);

    // The file-system path of the selected folder, empty when nothing is selected or the
    // selection is a virtual folder with no path of its own (the computer, the network).
    std::string Path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
