/*
 * Starts the program under test and drives it from outside through window messages, reading its
 * state back as texts, bounds, pixels and screenshots. TProgram owns the process: it finds
 * top-level windows by process id and class, and ends the process if it is still running at
 * destruction. The free functions take the window handles found that way. Clicks and mouse moves
 * are posted and return at once, so a caller has to wait for their effect, while texts are sent
 * and waited for. Settle links the two by giving the program time to work through its queue.
 */
#include "tests/driver/Program.h"

#include <algorithm>
#include <fstream>

#include "tests/driver/Check.h"
#include "tests/driver/Context.h"

namespace driver {

std::wstring Utf16(const std::string& utf8) {
    // The conversion fails on a length of 0, so empty text returns early. With the length passed
    // explicitly no terminator is counted, and the first call yields exactly the size the second
    // one fills.
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

namespace {

// Carries the search into the EnumWindows callback and the result out; found stays null when
// nothing matches, and an empty className accepts any class.
struct FindData {
    DWORD processId;
    std::string className;
    HWND found;
};

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first visible
// match is the one kept.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM parameter) {
    auto* data = reinterpret_cast<FindData*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != data->processId || !IsWindowVisible(window)) return TRUE;
    if (!data->className.empty() && data->className != ClassOf(window)) return TRUE;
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
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 +
    // 3) & ~3 gives 16.
    int stride = (width * 3 + 3) & ~3;
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    // At 24 bits there is no colour table, so the header alone can stand for the BITMAPINFO. The
    // positive height makes the rows run from the bottom up, as the file stores them.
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

std::string Describe(const Bounds& b) {
    std::string text = "(";
    text += std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.width) + " x " +
            std::to_string(b.height) + ")";
    return text;
}

std::string ClassOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return Utf8(name);
}

// ---- the program

TProgram::TProgram(const std::string& path, const std::string& arguments) {
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The command line is passed as a writable buffer, which is why it is a local string. A throw
    // here leaves no handles behind, since the process was not created.
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info_))
        throw Failure("cannot start " + path);
    WaitForInputIdle(info_.hProcess, kPatience);
}

TProgram::~TProgram() {
    if (!info_.hProcess) return;
    if (Running()) {
        TerminateProcess(info_.hProcess, 99);
        // Termination is only requested by the call above; waiting lets the process really be gone
        // before its handles are closed.
        WaitForSingleObject(info_.hProcess, kPatience);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

bool TProgram::Running() { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

// Looks once without waiting, so it can also serve as the condition of a polling wait.
bool TProgram::HasWindow(const std::string& className) {
    FindData data = {info_.dwProcessId, className, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&data));
    return data.found != nullptr;
}

HWND TProgram::WaitForWindow(const std::string& className) {
    for (DWORD waited = 0; waited < kPatience; waited += kPoll) {
        FindData data = {info_.dwProcessId, className, nullptr};
        EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&data));
        if (data.found) {
            Settle(data.found);
            return data.found;
        }
        // A program that has ended can show no window any more, so its exit code is reported at
        // once instead of after the full patience.
        if (!Running()) {
            DWORD code = 0;
            GetExitCodeProcess(info_.hProcess, &code);
            throw Failure("the program ended (exit code " + std::to_string(code) + ") before showing a window of class " +
                          className);
        }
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
    wchar_t buffer[4096] = {};
    DWORD_PTR copied = 0;
    // SMTO_NORMAL, not SMTO_ABORTIFHUNG: a program still busy loading its package on a loaded
    // machine counts as hung to the system, and the text then came back empty at once.
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, kPatience, &copied);
    // The buffer holds 4096 characters with the terminator, so longer text is cut to 4095.
    return Utf8(std::wstring(buffer, std::min<size_t>(copied, 4095)));
}

void SetText(HWND window, const std::string& text) {
    const std::wstring wide = Utf16(text);
    DWORD_PTR ignored = 0;
    // Sent, not posted: the system carries the text into the other process only for a sent
    // message, and wide has to live until the call returns.
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL, kPatience,
                        &ignored);
}

HWND Child(HWND top, int id) {
    ChildData data = {id, nullptr};
    // EnumChildWindows also descends into children of children, so a control nested in a panel is
    // found by its id; the first match wins.
    EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&data));
    if (!data.found) throw Failure("no control with id " + std::to_string(id));
    return data.found;
}

bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

Bounds PlaceInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // Passing two points maps both corners of the rectangle in one call, from screen to the
    // parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Bounds WindowSize(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    // Left and top are zero, so the result compares by size wherever the window stands.
    return {0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

TMessageBox AnswerMessageBox(HWND box) {
    // Both texts are read before OK is posted, because the answer closes the box and its handles
    // with it.
    TMessageBox result = {Text(box), Text(GetDlgItem(box, 0xFFFF))};
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return result;
}

// A sent click would not return while its handler runs, for example while it shows a modal dialog;
// a posted one leaves the driver free to answer that dialog.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// x and y are client coordinates of the window. The real cursor stays where it is, as only the
// messages are posted.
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
        // Five rounds of 60 ms make a settle last at least 300 ms, even when the program is idle.
        Sleep(60);
        DWORD_PTR ignored;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &ignored);
    }
}

COLORREF PixelAt(HWND window, int x, int y) {
    // The window may be shown and not yet painted: the screen still holds the background.
    Settle(GetAncestor(window, GA_ROOT));
    POINT point = {x, y};
    ClientToScreen(window, &point);
    // The colour is read from the screen, so a window lying over this point would give its own
    // colour.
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
    // GetDIBits, called by WriteBitmap, needs a bitmap that is not selected into a device context,
    // so it is taken out before saving.
    SelectObject(memory, old);
    CreateDirectoryA((CurrentContext().outDir + "\\screenshots").c_str(), nullptr);
    WriteBitmap(CurrentContext().outDir + "\\screenshots\\" + name + ".bmp", screen, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Measures in the driver's own process on the screen's device context, giving a width in pixels to
// hold against the program's controls. As with CreateFont, a negative height asks for character
// height and a positive one for cell height.
int TextWidth(const std::string& text, const char* face, int height, bool bold) {
    HFONT font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size = {};
    const std::wstring wide = Utf16(text);
    GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
    // The font has to be deselected before it can be deleted.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return size.cx;
}

}  // namespace driver
