// Texts of another process's windows read as the system holds them, in UTF-16, and handed
// back as UTF-8: an 8-bit read would pass them through the ANSI code page, which loses what
// it lacks and, worse, gives back unchanged the very bytes a program wrongly showed as ANSI.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace names_test {

std::string WideWindowText(HWND window);
// The rows of a list view of another process: its first columns' cells joined by "|".
std::vector<std::string> WideListRows(DWORD processId, HWND list, int columns);

}  // namespace names_test
