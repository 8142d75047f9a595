// The rows of another process's list view read as the system holds them, in UTF-16, and
// handed back as UTF-8: an 8-bit read would pass them through the ANSI code page, which loses
// what it lacks and, worse, gives back unchanged the very bytes a program wrongly showed as ANSI.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace names_test {

// Each row's cells of the first `columns` columns, joined by "|".
std::vector<std::string> WideListRows(DWORD processId, HWND list, int columns);

}  // namespace names_test
