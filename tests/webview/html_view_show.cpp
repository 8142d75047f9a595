// Shows a document in the web view inside a plain window, for screenshots:
//   html_view_show DOCUMENT READY-FILE DONE-FILE
// writes READY-FILE once the navigation has completed and the view has painted, and keeps
// the window up until DONE-FILE appears (or a minute has passed).
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/Exceptions.h"
#include "platform/webview/HtmlView.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: html_view_show DOCUMENT READY-FILE DONE-FILE\n");
        return 2;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "HtmlViewShow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "HtmlViewShow", "Web view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 604, 669,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    RECT client;
    GetClientRect(window, &client);
    THtmlView view(window, 100);
    view.SetBounds(0, 0, client.right, client.bottom);
    bool completed = false;
    view.OnNavigateComplete2 = [&](const std::string&) { completed = true; };
    try {
        view.Navigate(argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    bool ready = false;
    for (int round = 0; round < 12000; ++round) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (completed && !ready && round > 40) {
            UpdateWindow(window);
            std::fclose(std::fopen(argv[2], "w"));
            ready = true;
        }
        if (ready && GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES) break;
        Sleep(5);
    }
    DestroyWindow(window);
    return ready ? 0 : 1;
}
