// Drives a running program from outside, as a person would: starts it, finds its windows
// and controls, reads captions, texts, places and visibility, clicks, answers message boxes
// and takes screenshots.
#pragma once
#include <windows.h>

#include <string>

namespace driver {

class TProgram {
public:
    TProgram(const std::string& path, const std::string& arguments = "");
    ~TProgram();  // ends the program when it still runs
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    DWORD ProcessId() const { return info_.dwProcessId; }
    // A visible top-level window of the program with this class ("" any); throws after a while.
    HWND WaitForWindow(const std::string& className);
    HWND WaitForMainWindow() { return WaitForWindow("TsWindow"); }
    HWND WaitForMessageBox() { return WaitForWindow("#32770"); }
    bool HasWindow(const std::string& className);
    // Exit code; throws when the program does not end.
    DWORD WaitForExit();
    bool Running();

private:
    PROCESS_INFORMATION info_ = {};
};

struct TMessageBox {
    std::string caption;
    std::string text;
};
// Reads the box and presses its OK button.
TMessageBox AnswerMessageBox(HWND box);

// Window texts come as the program shows them, in UTF-8 whatever the system's code page, so
// that a scenario compares texts in any language; so do the texts it sets.
std::string Text(HWND window);
void SetText(HWND window, const std::string& text);  // WM_SETTEXT, sent
std::string ClassOf(HWND window);
std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
HWND Child(HWND top, int id);  // a control at any depth by its id
bool Visible(HWND window);
// Place of a control in its parent's client area: left, top, width, height.
struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
};
std::string Describe(const Bounds& value);
Bounds PlaceInParent(HWND window);
Bounds WindowSize(HWND window);  // outer size at (0, 0)
void Click(HWND button);         // BM_CLICK, posted
void ClickAt(HWND window, int x, int y);  // left button down and up, posted
void Hover(HWND window);                 // a mouse move inside it
// Read from the screen, where another window may lie over it: a scenario that checks a
// pixel ends its TS_SCENARIO line with "// reads the screen" and so runs alone.
COLORREF PixelAt(HWND window, int x, int y);
// Lets the program handle what has been posted to it.
void Settle(HWND window);
// Saves the window as OUTDIR\screenshots\name.bmp.
void Screenshot(HWND window, const std::string& name);

// Width of a text (UTF-8) in a font, in pixels at 96 dpi.
int TextWidth(const std::string& text, const char* face, int height, bool bold);

}  // namespace driver
