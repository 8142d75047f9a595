/*
 * Runs one named GUI scenario per process: it starts a packaged program as a child process, steers
 * its windows from outside with Win32 messages, and reads back texts, positions and screen pixels.
 * Scenarios put themselves in a map before main runs, and main picks one by its first argument.
 * Main first fills a Context, clears the log of opened addresses and registers a recorder as the
 * handler for web links, because the started program inherits that setup. A missed wait or a
 * failed check leaves the scenario as an exception, which main turns into a FAIL line and exit
 * code 1.
 */
#include "tests/gui/GuiDriver.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"

namespace gui {
namespace {

constexpr DWORD kPatience = 30000;  // how long to wait for the program to get somewhere
constexpr DWORD kPoll = 50;

// A function-local static is built on first use, so registration objects that run during static
// initialization find a ready map whatever order the source files are initialized in.
std::map<std::string, ScenarioFunction>& Scenarios() {
    static std::map<std::string, ScenarioFunction> scenarios;
    return scenarios;
}

// Set by main just before the scenario runs. Screenshot reads its outDir, so it must not be called
// earlier, for instance from a static initializer.
Context* current = nullptr;

// Turns a Unix path into the form Wine gives it, where drive Z: is the root: "/tmp/out" becomes
// "Z:\tmp\out". A path that doesn't start with a slash keeps its start and just has its slashes
// turned.
std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

struct FindData {
    DWORD processId;
    std::string className;
    HWND found;
};

// Returning TRUE goes on to the next window and FALSE ends the search, so the first visible window
// that matches is kept. An empty class name matches a window of whatever class, as long as it
// belongs to the process.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM parameter) {
    auto* data = reinterpret_cast<FindData*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != data->processId || !IsWindowVisible(window)) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (!data->className.empty() && data->className != className) return TRUE;
    data->found = window;
    return FALSE;
}

struct ChildData {
    int id;
    HWND found;
};

BOOL CALLBACK FindChild(HWND window, LPARAM parameter) {
    auto* data = reinterpret_cast<ChildData*>(parameter);
    if (GetDlgCtrlID(window) != data->id) return TRUE;
    data->found = window;
    return FALSE;
}

void WriteBitmap(const std::string& path, HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Bitmap rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes: 15 + 3 = 18,
    // rounded down to 16. A width of 4 needs 12 and stays at 12.
    int stride = (width * 3 + 3) & ~3;
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    // At 24 bits there is no colour table, so the bare header can stand in for a BITMAPINFO. The
    // positive height gives rows from the bottom up, the same order the file stores. The bitmap
    // must not be selected into a device context during this call.
    GetDIBits(dc, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

}  // namespace

void Check(bool condition, const char* text, const char* file, int line) {
    if (!condition) throw Failure(std::string(file) + ":" + std::to_string(line) + ": check failed: " + text);
}

std::string Describe(const std::string& value) { return "\"" + value + "\""; }
std::string Describe(long long value) { return std::to_string(value); }
std::string Describe(const Bounds& b) {
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.width) + " x " +
           std::to_string(b.height) + ")";
}

// Ends every line with CR LF, the last one too, so an empty string in the list adds a bare line
// break: {"a", ""} becomes "a", CR LF, CR LF.
std::string InfoLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioFunction function) {
    // Registering a name a second time replaces the earlier function without notice, so names must
    // differ across the files linked together.
    Scenarios()[name] = function;
}

// ---- the program

TProgram::TProgram(const std::string& path, const std::string& arguments) {
    // The quotes keep a path with spaces together as the first argument.
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {sizeof startup};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info_))
        throw Failure("cannot start " + path);
    // Returns once the program waits for input, which does not yet mean that its window is up.
    // WaitForWindow does that part.
    WaitForInputIdle(info_.hProcess, kPatience);
}

TProgram::~TProgram() {
    if (!info_.hProcess) return;
    if (Running()) {
        TerminateProcess(info_.hProcess, 99);
        // Termination is asynchronous. Waiting for it to finish lets a later package be written
        // under the same file name, which Windows refuses while the program still runs from it.
        WaitForSingleObject(info_.hProcess, kPatience);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

// A process handle becomes signalled when the process ends, so a wait of zero milliseconds that
// times out means it is still running.
bool TProgram::Running() { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

bool TProgram::HasWindow(const std::string& className) {
    FindData data = {info_.dwProcessId, className, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&data));
    return data.found != nullptr;
}

// Looks for the window up to 600 times (30000 / 50), 50 ms apart. The found window is settled
// before it is returned, so callers can read its controls straight away.
HWND TProgram::WaitForWindow(const std::string& className) {
    for (DWORD waited = 0; waited < kPatience; waited += kPoll) {
        FindData data = {info_.dwProcessId, className, nullptr};
        EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&data));
        if (data.found) {
            Settle(data.found);
            return data.found;
        }
        // Checked after the search, so a program that has died fails the scenario at once instead
        // of after the full wait.
        if (!Running()) throw Failure("the program ended before showing a window of class " + className);
        Sleep(kPoll);
    }
    throw Failure("no window of class " + className + " appeared");
}

DWORD TProgram::WaitForExit() {
    if (WaitForSingleObject(info_.hProcess, kPatience) != WAIT_OBJECT_0) throw Failure("the program did not end");
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

// ---- windows

std::string Text(HWND window) {
    char buffer[4096] = {};
    DWORD_PTR copied = 0;
    // WM_GETTEXT is sent directly because GetWindowText does not fetch the text of a control in
    // another process. The timeout keeps a hung program from blocking the driver, and the buffer
    // limits the text to 4095 characters.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        kPatience, &copied);
    return std::string(buffer, copied);
}

HWND Child(HWND top, int id) {
    ChildData data = {id, nullptr};
    // The enumeration also goes into nested windows, so a button inside a panel is found from the
    // main window. Ids therefore have to be unique in the whole window, as the first match wins.
    EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&data));
    if (!data.found) throw Failure("no control with id " + std::to_string(id));
    return data.found;
}

bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

Bounds PlaceInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // Converts from screen coordinates to the parent's client area, treating the RECT as two
    // points.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Bounds WindowSize(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return {0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

// Reads the caption and the message before posting OK, since the box may be gone right after. The
// post does not wait for the box to close, so a caller expecting a second box must first see this
// one disappear.
TMessageBox AnswerMessageBox(HWND box) {
    TMessageBox result = {Text(box), Text(GetDlgItem(box, 0xFFFF))};
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return result;
}

// Posted rather than sent: a sent click would not return until the program's handler did, which
// could be after a message box it opens is answered.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// The coordinates are relative to the client area of the window. The real mouse pointer stays
// where it is.
void ClickAt(HWND window, int x, int y) {
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void Hover(HWND window) { PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)); }

void Settle(HWND window) {
    // Posted messages go after the ones already queued; a sent one returns once the
    // program is taking messages again. Together they let the queue drain.
    for (int i = 0; i < 5; ++i) {
        Sleep(60);
        DWORD_PTR ignored;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kPatience, &ignored);
    }
}

COLORREF PixelAt(HWND window, int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    // The colour comes from the screen, not from the window, so the point must be in view and not
    // covered by another window.
    HDC screen = GetDC(nullptr);
    COLORREF color = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return color;
}

void Screenshot(HWND window, const std::string& name) {
    Settle(window);
    RECT rect;
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // The bitmap has to leave the memory context before WriteBitmap reads it and before it is
    // deleted.
    SelectObject(memory, old);
    // Makes just this one level, so outDir must exist already. A folder left by an earlier run
    // does no harm.
    CreateDirectoryA((current->outDir + "\\screenshots").c_str(), nullptr);
    WriteBitmap(current->outDir + "\\screenshots\\" + name + ".bmp", screen, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A negative height asks for a character height, a positive one for a cell height that includes
// internal leading. Callers must pass the same sign as the control's font to get a comparable
// width.
int TextWidth(const std::string& text, const char* face, int height, bool bold) {
    HFONT font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size = {};
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return size.cx;
}

// ---- the context

std::string Context::MakePackage(const std::string& fileName, const std::vector<Section>& sections,
                                 bool branded) const {
    PackageWriter writer = PackageWriter::FromRuntimeFile(runtime);
    for (const auto& section : sections) {
        ArchiveMemberSource member;
        member.name = section.memberName;
        member.data = section.data;
        writer.AddSection(section.name, SingleMemberArchive(member));
    }
    std::string bytes = writer.Bytes();
    // The rest of the package stays intact. This one changed byte is what the not_branded scenario
    // relies on to get the program's warning.
    if (!branded) bytes[2] = 1;
    std::string path = workDir + "\\" + fileName;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a caller starts it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<std::string> Context::Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(recorderLog);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Returns the whole log once it holds at least count lines, so the newest address of the nth click
// is at index n - 1. Main deletes the log at the start, so counting begins at zero for each
// scenario.
std::vector<std::string> Context::WaitForOpened(size_t count) const {
    for (DWORD waited = 0; waited < kPatience; waited += kPoll) {
        auto lines = Opened();
        if (lines.size() >= count) return lines;
        Sleep(kPoll);
    }
    throw Failure("the program opened " + std::to_string(Opened().size()) + " addresses, expected " +
                  std::to_string(count));
}

std::vector<std::string> Context::TempFiles(const std::string& suffix) const {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // GetTempPath ends its result with a backslash, so the pattern follows directly. Files of
    // other programs in that folder are matched as well, while workDir, a folder below it, is not
    // searched.
    HANDLE search = FindFirstFileA((std::string(folder) + "*" + suffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace gui

namespace {

void RegisterRecorder(const std::string& recorder) {
    // Windows puts the address in place of %1, and the quotes keep it one argument.
    std::string command = "\"" + recorder + "\" \"%1\"";
    for (const char* scheme : {"http", "https"}) {
        HKEY key;
        std::string path = std::string(scheme) + "\\shell\\open\\command";
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            // A null value name sets the key's default value, where the shell looks for the
            // command. The size counts the terminating zero.
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
            RegCloseKey(key);
        }
    }
}

}  // namespace

// tsgui SCENARIO RUNTIME OUTDIR
int main(int argc, char** argv) {
    using namespace gui;
    if (argc < 4 || !Scenarios().count(argv[1])) {
        std::fprintf(stderr, "usage: tsgui SCENARIO RUNTIME OUTDIR\nscenarios:");
        for (const auto& entry : Scenarios()) std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    Context context;
    context.runtime = WindowsPath(argv[2]);
    context.outDir = WindowsPath(argv[3]);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    context.workDir = std::string(temp) + "tsgui";
    CreateDirectoryA(context.workDir.c_str(), nullptr);
    context.recorderLog = context.workDir + "\\opened.txt";
    DeleteFileA(context.recorderLog.c_str());
    // Must be set before the scenario starts a program: a child process gets a copy of the
    // environment as it is at that moment.
    SetEnvironmentVariableA("TS_RECORDER_LOG", context.recorderLog.c_str());
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string recorder = self;
    // Keeps the folder with its last backslash: "C:\t\tsgui.exe" gives "C:\t\UrlRecorder.exe". The
    // recorder therefore has to lie beside this executable.
    recorder = recorder.substr(0, recorder.find_last_of('\\') + 1) + "UrlRecorder.exe";
    RegisterRecorder(recorder);
    current = &context;
    try {
        Scenarios()[argv[1]](context);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "FAIL %s: %s\n", argv[1], error.what());
        return 1;
    }
    std::printf("PASS %s\n", argv[1]);
    return 0;
}
