// Operates the extraction dialogs from outside, as a person would: starts dialog_host for
// each scenario, finds the dialog, types, presses keys and buttons, answers message boxes,
// reads labels, lists, the tree and progress bars, and checks what the host reports.
// Usage: dialog_driver SCENARIO HOST.exe SHOTS_DIR (the common driver's main). At each picture
// point it writes NAME.request into SHOTS_DIR and waits for NAME.done (the script around it
// takes the screenshot).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/driver/Program.h"
#include "tests/driver/RemoteTree.h"
#include "tests/driver/Scenario.h"

namespace {

using driver::Failure;

// Waits for a condition that the other process brings about; false after a generous limit,
// which only a hung or broken dialog reaches.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        Sleep(25);
    }
    return false;
}

// In UTF-8, as the common driver reads texts.
std::string Text(HWND window) {
    wchar_t text[1024] = L"";
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, &length);
    return driver::Utf8(text);
}

std::string ClassOf(HWND window) { return driver::ClassOf(window); }

struct Host {
    PROCESS_INFORMATION process{};
    std::string output;  // file that receives the host's standard output

    explicit Host(const std::string& arguments) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // A name of its own for every host: a handle a finished host left behind must not
        // keep the next one from writing, nor leave an old answer to be read.
        static int serial = 0;
        output = std::string(temp) + "dialog-host-out-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++serial) + ".txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) throw Failure("cannot create " + output);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        std::string command = "\"" + driver::CurrentContext().runtime + "\" " + arguments;
        BOOL started =
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        CloseHandle(out);
        if (!started) throw Failure("cannot start " + command);
    }
    ~Host() {
        if (process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 97);
            driver::NoteFailure("the dialog was still open at the end");
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }

    // The visible top-level window of the host with this caption (and class, if given).
    HWND Window(const char* caption, const char* className = nullptr) const {
        struct Search {
            DWORD pid;
            const char* caption;
            const char* className;
            HWND found;
        } search{process.dwProcessId, caption, className, nullptr};
        WaitFor([&] {
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(window, &pid);
                    if (pid != s->pid || !IsWindowVisible(window) || Text(window) != s->caption) return TRUE;
                    if (s->className && ClassOf(window) != s->className) return TRUE;
                    s->found = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        });
        if (!search.found) throw Failure(std::string("no window \"") + caption + "\"");
        return search.found;
    }

    // Exit code, and the host's output in `printed`.
    int Finish(std::string& printed) {
        if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        FILE* file = std::fopen(output.c_str(), "rb");
        char line[2048] = "";
        if (file) {
            size_t n = std::fread(line, 1, sizeof line - 1, file);
            line[n] = 0;
            std::fclose(file);
        }
        printed = line;
        DeleteFileA(output.c_str());
        while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
        return static_cast<int>(code);
    }

    DWORD Thread() const { return process.dwThreadId; }
};

// Direct children in creation order, the host's controls among them.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> list;
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

HWND Child(HWND parent, const char* className, const char* text = nullptr) {
    for (HWND child : Children(parent))
        if ((!className || ClassOf(child) == className) && (!text || Text(child) == text)) return child;
    throw Failure(std::string("no control ") + (className ? className : "") + " \"" + (text ? text : "") + "\"");
}

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }
void CloseBox(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

HWND Focused(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
}

// A key as the keyboard delivers it: to the control that has the focus, through the host's
// message loop.
void Key(const Host& host, UINT key) {
    HWND focus = Focused(host.Thread());
    PostMessageA(focus, WM_KEYDOWN, key, 1);
    PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
}

// The text (UTF-8) as the keyboard gives it: one UTF-16 unit a character message.
void Type(HWND edit, const std::string& text) {
    for (wchar_t c : driver::Utf16(text)) SendMessageW(edit, WM_CHAR, c, 1);
}

void Shot(const char* name) {
    const std::string& shotsDir = driver::CurrentContext().outDir;
    std::string request = shotsDir + "\\" + name + ".request", done = shotsDir + "\\" + name + ".done";
    Sleep(300);  // let the window finish painting
    CloseHandle(CreateFileA(request.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!WaitFor([&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        std::printf("  no screenshot %s\n", name);
}

// The stored form's frame: caption bar with a close box, no resizing, client size, centred. A
// dialog whose stored width is too narrow for its texts in the system's fonts (the password
// dialogs' lines under Wine's) is wider: `widens`.
void CheckFrame(HWND dialog, int clientWidth, int clientHeight, bool widens = false) {
    LONG style = GetWindowLongA(dialog, GWL_STYLE);
    TS_CHECK(style & WS_SYSMENU);
    TS_CHECK(!(style & WS_THICKFRAME));
    TS_CHECK(!(style & WS_MAXIMIZEBOX));
    RECT client, frame;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (widens)
        TS_CHECK(static_cast<int>(client.right) >= MulDiv(clientWidth, dpi, 96));
    else
        TS_CHECK_EQ(static_cast<int>(client.right), MulDiv(clientWidth, dpi, 96));
    TS_CHECK_EQ(static_cast<int>(client.bottom), MulDiv(clientHeight, dpi, 96));
    int centreX = (frame.left + frame.right) / 2, centreY = (frame.top + frame.bottom) / 2;
    TS_CHECK(abs(centreX - GetSystemMetrics(SM_CXSCREEN) / 2) <= 1);
    TS_CHECK(abs(centreY - GetSystemMetrics(SM_CYSCREEN) / 2) <= 1);
}

// ---- the message box of a wrong password

void AnswerIncorrectPassword(const Host& host, HWND dialog) {
    HWND box = host.Window("Incorrect Password", "#32770");
    TS_CHECK_EQ(Text(GetDlgItem(box, 0xFFFF)), std::string("The password you have entered is incorrect! Please try again."));
    TS_CHECK(IsWindowVisible(dialog));
    Click(GetDlgItem(box, IDOK));
    TS_CHECK(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
    // The dialog is active again with the focus on one of its controls, ready for a retry.
    TS_CHECK(WaitFor([&] { return IsChild(dialog, Focused(host.Thread())) != FALSE; }));
}

// ---- reading another process's tree and list

HTREEITEM OpenTo(HANDLE process, HWND tree, HTREEITEM parent, const std::string& part) {
    if (HTREEITEM item = FindTreeChild(process, tree, parent, part)) return item;
    throw Failure("no folder \"" + part + "\" in the tree, which shows " + TreeChildrenText(process, tree, parent) +
                  " there");
}

std::string Cell(HANDLE process, HWND list, int row, int column) {
    RemoteMemory memory(process, sizeof(LVITEMW) + MAX_PATH * sizeof(wchar_t));
    LVITEMW query{};
    query.iSubItem = column;
    query.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof query));
    query.cchTextMax = MAX_PATH;
    memory.Write(&query, sizeof query);
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(memory.At(0)));
    return driver::Utf8(memory.ReadWideText(sizeof query, MAX_PATH));
}

std::string ColumnCaption(HANDLE process, HWND list, int column) {
    RemoteMemory memory(process, sizeof(LVCOLUMNW) + MAX_PATH * sizeof(wchar_t));
    LVCOLUMNW query{};
    query.mask = LVCF_TEXT;
    query.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof query));
    query.cchTextMax = MAX_PATH;
    memory.Write(&query, sizeof query);
    SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(memory.At(0)));
    return driver::Utf8(memory.ReadWideText(sizeof query, MAX_PATH));
}

// ---- scenarios

const char kWrongPassword[] = "The password you have entered is incorrect! Please try again.";

// Package password: the same word in another case, then with a space added, then right.
TS_SCENARIO(GeneralPassWrongThenRight) {
    Host host("generalpass Secret");
    HWND dialog = host.Window("Password Protection");
    CheckFrame(dialog, 521, 118, true);
    HWND edit = Child(dialog, "Edit");
    TS_CHECK(Focused(host.Thread()) == edit);
    TS_CHECK(Child(dialog, nullptr, "This file is protected with a password. To contine the extraction, the correct "
                                  "password must be") != nullptr);
    for (const char* wrong : {"secret", "Secret "}) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
        Type(edit, wrong);
        Key(host, VK_RETURN);
        AnswerIncorrectPassword(host, dialog);
        TS_CHECK_EQ(static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)), static_cast<int>(strlen(wrong)));
    }
    SendMessageA(edit, EM_SETSEL, 0, -1);
    Type(edit, "Secr");
    TS_CHECK_EQ(static_cast<char>(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0)), '*');
    Shot("GeneralPassForm");
    Type(edit, "et");
    Click(Child(dialog, "Button", "OK"));
    std::string printed;
    TS_CHECK_EQ(host.Finish(printed), 1);
    TS_CHECK_EQ(printed, std::string("result=1"));
}

// 300 characters typed, 255 taken: a longer expected password can never match.
TS_SCENARIO(PasswordLimit) {
    std::string expected(300, 'p');
    Host host("password " + expected + " C:\\dest\\file.txt");
    HWND dialog = host.Window("Password Protection");
    HWND edit = Child(dialog, "Edit");
    Type(edit, expected);
    TS_CHECK_EQ(static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)), 255);
    Key(host, VK_RETURN);
    AnswerIncorrectPassword(host, dialog);
    CloseBox(dialog);
    std::string printed;
    TS_CHECK_EQ(host.Finish(printed), 2);
}

struct EndCase {
    const char* name;
    const char* arguments;
    const char* caption;
    std::function<void(Host&, HWND)> act;
    int exitCode;
    const char* printed;
};

void Ends(const EndCase& c) {
    Host host(c.arguments);
    HWND dialog = host.Window(c.caption);
    c.act(host, dialog);
    std::string printed;
    TS_CHECK_EQ(host.Finish(printed), c.exitCode);
    TS_CHECK_EQ(printed, std::string(c.printed));
}

TS_SCENARIO(PasswordDialogEnds) {
    auto enter = [](Host& host, HWND) { Key(host, VK_RETURN); };
    auto escape = [](Host& host, HWND) { Key(host, VK_ESCAPE); };
    auto closeBox = [](Host&, HWND dialog) { CloseBox(dialog); };
    auto skip = [](Host&, HWND dialog) { Click(Child(dialog, "Button", "&Skip File")); };
    auto perFile = [](Host& host, HWND dialog) {
        CheckFrame(dialog, 521, 132, true);
        TS_CHECK_EQ(Text(Child(dialog, nullptr, "C:\\dest\\Setup.exe")), std::string("C:\\dest\\Setup.exe"));
        Shot("PasswordForm");
        Type(Child(dialog, "Edit"), "x");
        Key(host, VK_RETURN);
        AnswerIncorrectPassword(host, dialog);
        Key(host, VK_ESCAPE);
    };
    const EndCase cases[] = {
        {"empty password, empty field, Enter", "generalpass \"\"", "Password Protection", enter, 1, "result=1"},
        {"package password, Esc", "generalpass abc", "Password Protection", escape, 2, "result=2"},
        {"package password, close box", "generalpass abc", "Password Protection", closeBox, 2, "result=2"},
        {"package password, Cancel Extraction", "generalpass abc", "Password Protection",
         [](Host&, HWND dialog) { Click(Child(dialog, "Button", "&Cancel Extraction")); }, 2, "result=2"},
        {"file password, wrong then Esc", "password abc C:\\dest\\Setup.exe", "Password Protection", perFile, 2,
         "result=2"},
        {"file password, close box", "password abc x", "Password Protection", closeBox, 2, "result=2"},
        {"file password, Skip File", "password abc x", "Password Protection", skip, 2, "result=2"},
        // Tab order edit, OK, Skip File; Enter presses the button that has the focus.
        {"file password, Tab Tab Enter", "password abc x", "Password Protection",
         [](Host& host, HWND dialog) {
             Type(Child(dialog, "Edit"), "abc");
             Key(host, VK_TAB);
             Key(host, VK_TAB);
             Key(host, VK_RETURN);
         },
         2, "result=2"},
        {"file password, right, Enter", "password abc x", "Password Protection",
         [](Host& host, HWND dialog) {
             Type(Child(dialog, "Edit"), "abc");
             Key(host, VK_RETURN);
         },
         1, "result=1"},
    };
    driver::ForEachCase(cases, Ends);
}

TS_SCENARIO(NameClash) {
    auto press = [](const char* caption) {
        return [caption](Host&, HWND dialog) { Click(Child(dialog, "Button", caption)); };
    };
    const EndCase cases[] = {
        {"name clash, Enter at first", "choose Report.doc C:\\dest\\", "Warning",
         [](Host& host, HWND dialog) {
             CheckFrame(dialog, 461, 152);
             TS_CHECK(Child(dialog, nullptr, "Report.doc") != nullptr);
             TS_CHECK(Child(dialog, nullptr, "C:\\dest\\") != nullptr);
             TS_CHECK(Focused(host.Thread()) == Child(dialog, "Button", "Rename File"));
             Shot("ChooseForm");
             Key(host, VK_RETURN);
         },
         10, "choice=0"},
        {"name clash, Rename File", "choose a b", "Warning", press("Rename File"), 10, "choice=0"},
        {"name clash, Overwrite File", "choose a b", "Warning", press("Overwrite File"), 11, "choice=1"},
        {"name clash, Cancel", "choose a b", "Warning", press("Cancel"), 12, "choice=2"},
        {"name clash, close box", "choose a b", "Warning", [](Host&, HWND dialog) { CloseBox(dialog); }, 12,
         "choice=2"},
        // Esc first, then Overwrite: had Esc closed the dialog, the choice would be 2.
        {"name clash, Esc does nothing", "choose a b", "Warning",
         [](Host& host, HWND dialog) {
             Key(host, VK_ESCAPE);
             Click(Child(dialog, "Button", "Overwrite File"));
         },
         11, "choice=1"},
    };
    driver::ForEachCase(cases, Ends);
}

TS_SCENARIO(DestinationDialog) {
    CreateDirectoryA("C:\\dest-test", nullptr);
    CreateDirectoryA("C:\\dest-test\\inner", nullptr);
    auto choose = [](Host& host, HWND dialog) {
        CheckFrame(dialog, 522, 405);
        HWND tree = Child(dialog, "SysTreeView32"), list = Child(dialog, "SysListView32");
        HWND ok = Child(dialog, "Button", "OK");
        HANDLE process = host.process.hProcess;
        TS_CHECK(Focused(host.Thread()) == tree);
        TS_CHECK_EQ(static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), 2);
        const char* cells[2][2] = {{"Readme.txt", "<root>"}, {"Setup.exe", "<root>\\bin"}};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) TS_CHECK_EQ(Cell(process, list, row, column), std::string(cells[row][column]));
        TS_CHECK_EQ(ColumnCaption(process, list, 0), std::string("Filename"));
        TS_CHECK_EQ(ColumnCaption(process, list, 1), std::string("Destination"));
        TS_CHECK(IsWindowEnabled(ok));  // the desktop folder is selected at first

        auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        HTREEITEM computer = OpenTo(process, tree, root, "My Computer");
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(computer));
        TS_CHECK(!IsWindowEnabled(ok));  // a virtual folder has no path
        HTREEITEM drive = OpenTo(process, tree, computer, "(C:)");
        HTREEITEM folder = drive ? OpenTo(process, tree, drive, "dest-test") : nullptr;
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(folder));
        SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(folder));
        TS_CHECK(IsWindowEnabled(ok));
        Shot("DestinationForm");
        Click(ok);
    };
    const std::string withRows = "destination \"Readme.txt|<root>\" \"Setup.exe|<root>\\bin\"";
    const EndCase cases[] = {
        {"destination, a folder and OK", withRows.c_str(), "Choose Destination Folder",
         choose, 1, "result=1 path=C:\\dest-test"},
        {"destination, Cancel", "destination", "Choose Destination Folder",
         [](Host&, HWND dialog) { Click(Child(dialog, "Button", "Cancel")); }, 2, "result=2 path="},
        {"destination, close box", "destination", "Choose Destination Folder",
         [](Host&, HWND dialog) { CloseBox(dialog); }, 2, "result=2 path="},
    };
    driver::ForEachCase(cases, Ends);
}

// The close box hides the progress dialog; the run goes on.
TS_SCENARIO(Progress) {
    Host host("proceed");
    HWND dialog = host.Window("Operation In Progress");
    CheckFrame(dialog, 473, 152);
    TS_CHECK(Child(dialog, nullptr, "Setup.exe") != nullptr);
    std::vector<HWND> bars;
    for (HWND child : Children(dialog))
        if (ClassOf(child) == PROGRESS_CLASSA) bars.push_back(child);
    TS_CHECK_EQ(bars.size(), size_t(2));
    if (bars.size() == 2) {
        TS_CHECK_EQ(static_cast<int>(SendMessageA(bars[0], PBM_GETPOS, 0, 0)), 40);
        TS_CHECK_EQ(static_cast<int>(SendMessageA(bars[0], PBM_GETRANGE, FALSE, 0)), 100);
        TS_CHECK_EQ(static_cast<int>(SendMessageA(bars[1], PBM_GETPOS, 0, 0)), 2);
        TS_CHECK_EQ(static_cast<int>(SendMessageA(bars[1], PBM_GETRANGE, FALSE, 0)), 5);
    }
    Shot("ProceedForm");
    CloseBox(dialog);
    TS_CHECK(WaitFor([&] { return !IsWindowVisible(dialog); }));
    TS_CHECK(IsWindow(dialog));
    TS_CHECK(WaitForSingleObject(host.process.hProcess, 0) == WAIT_TIMEOUT);
    PostMessageA(host.Window("Dialog host"), WM_CLOSE, 0, 0);
    std::string printed;
    TS_CHECK_EQ(host.Finish(printed), 0);
    TS_CHECK_EQ(printed, std::string("visible=0"));
}

// Before the run shows its first file, "Now processing:" names none: the stored form's design
// text "Untitled.doc" is no file of the package.
TS_SCENARIO(ProgressBeforeTheFirstFile) {
    Host host("proceed-fresh");
    HWND dialog = host.Window("Operation In Progress");
    bool labelSeen = false;
    for (HWND child : Children(dialog)) {
        TS_CHECK(Text(child) != "Untitled.doc");
        if (Text(child) == "Now processing:") labelSeen = true;
    }
    TS_CHECK(labelSeen);
    Shot("ProceedFormFresh");
    CloseBox(dialog);
    std::string printed;
    TS_CHECK_EQ(host.Finish(printed), 0);
}

// Every dialog at the screen's dpi (the suite runs this also at 120, 144 and 192 dpi, on screens
// of their usual sizes and on a small one): inside the monitor's work area, every label whole.
// The host measures each label in its own font; the pictures show the result.
TS_SCENARIO(FitsTheScreen) {
    const struct {
        const char* kind;
        const char* caption;
    } dialogs[] = {
        {"generalpass", "Password Protection"}, {"password", "Password Protection"}, {"choose", "Warning"},
        {"destination", "Choose Destination Folder"}, {"proceed", "Operation In Progress"},
        {"licence", "Licence Agreement"},
    };
    HDC screen = GetDC(nullptr);
    const std::string dpi = std::to_string(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    std::printf("  at %s dpi on %d x %d\n", dpi.c_str(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    for (const auto& d : dialogs) {
        Host host(std::string("fit ") + d.kind);
        HWND dialog = host.Window(d.caption);
        Shot((std::string("Fit-") + d.kind + "-" + dpi).c_str());
        CloseBox(dialog);
        std::string printed;
        const int code = host.Finish(printed);
        if (code != 0 || printed != "fit ok") driver::NoteFailure(std::string(d.kind) + ": " + printed);
    }
}

}  // namespace
