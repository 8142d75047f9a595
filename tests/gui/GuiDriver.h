// Drives a running program from outside, as a person would: finds its windows and
// controls, reads captions, texts, places and visibility, clicks, answers message boxes,
// takes screenshots, and reads what it asked the shell to open (UrlRecorder).
//
// Scenarios are functions registered with TS_SCENARIO(name); `tsgui NAME RUNTIME OUTDIR`
// runs one. A failed check throws and the driver exits with 1.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gui {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

#define TS_CHECK(condition) ::gui::Check((condition), #condition, __FILE__, __LINE__)
#define TS_CHECK_EQ(actual, expected) ::gui::CheckEqual((actual), (expected), #actual, __FILE__, __LINE__)
void Check(bool condition, const char* text, const char* file, int line);
std::string Describe(const std::string& value);
std::string Describe(long long value);
template <class A, class B>
void CheckEqual(const A& actual, const B& expected, const char* text, const char* file, int line) {
    if (actual == expected) return;
    throw Failure(std::string(file) + ":" + std::to_string(line) + ": " + text + " is " +
                  Describe(actual) + ", expected " + Describe(expected));
}

// The section contents of a package; each becomes a one-member archive.
struct Section {
    std::string name;        // section name, e.g. "INFO.PAK" or "<root>\\a.txt"
    std::string memberName;  // name stored in the archive
    std::string data;
};

// A package's INFO.PAK text from its lines, each ended by CR LF.
std::string InfoLines(const std::vector<std::string>& lines);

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

std::string Text(HWND window);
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
COLORREF PixelAt(HWND window, int x, int y);
// Lets the program handle what has been posted to it.
void Settle(HWND window);
// Saves the window as OUTDIR\screenshots\name.bmp.
void Screenshot(HWND window, const std::string& name);

// Width of a text in a font, in pixels at 96 dpi.
int TextWidth(const std::string& text, const char* face, int height, bool bold);

struct Context {
    std::string runtime;  // the program the packages are made from
    std::string outDir;
    std::string workDir;  // packages of this run
    std::string recorderLog;
    // Writes a package made of the sections (with the branded byte) and returns its path.
    std::string MakePackage(const std::string& fileName, const std::vector<Section>& sections,
                            bool branded = true) const;
    // The addresses opened through the shell so far, one per open.
    std::vector<std::string> Opened() const;
    // Waits until `count` addresses have been opened, then returns them.
    std::vector<std::string> WaitForOpened(size_t count) const;
    // Files of the temporary folder whose names end with suffix.
    std::vector<std::string> TempFiles(const std::string& suffix) const;
};

using ScenarioFunction = void (*)(Context&);
struct ScenarioRegistration {
    ScenarioRegistration(const char* name, ScenarioFunction function);
};
#define TS_SCENARIO(name)                                                      \
    static void Scenario_##name(::gui::Context&);                              \
    static ::gui::ScenarioRegistration registration_##name(#name, Scenario_##name); \
    static void Scenario_##name(::gui::Context& context)

}  // namespace gui
