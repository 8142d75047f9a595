// Names of work files in the system's temporary folder, and the files the window's views
// read from there.
#pragma once
#include <string>
#include <vector>

// The temporary folder, with its final backslash.
std::string TempFolder();
// Makes a new, empty, uniquely named file "abc....tmp" in TempFolder and returns its full
// path; raises Exception "GetTempFileName API failed." + the system's reason otherwise.
std::string NewTempFileName();
// A plain file name: no folder part, no drive, not "." or "..", not empty.
bool IsPlainFileName(const std::string& name);

// Files made in TempFolder for views that can only read from a file. Every name is of our
// own making and new, so no file that stood in the folder is ever written over or deleted;
// whatever is still there goes when the owner does, on every way out.
class TTempFiles {
public:
    TTempFiles() = default;
    ~TTempFiles() { RemoveAll(); }
    TTempFiles(const TTempFiles&) = delete;
    TTempFiles& operator=(const TTempFiles&) = delete;

    // A new empty file named like NewTempFileName's followed by suffix, and nothing else
    // left in the folder; raises as NewTempFileName does.
    std::string Make(const std::string& suffix);
    // Deletes a file made here, once: a path made elsewhere, or already deleted (whose name
    // another program may have taken since), is left alone.
    void Remove(const std::string& path);
    // Deletes every file made here (those already gone are passed over).
    void RemoveAll();

private:
    std::vector<std::string> paths_;
};
