#include "tests/names/WideTexts.h"

#include <commctrl.h>

#include "tests/driver/Check.h"
#include "tests/driver/RemoteTree.h"
#include "tests/names/NamesTable.h"

namespace names_test {

std::string WideWindowText(HWND window) {
    wchar_t buffer[4096] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, driver::kPatience,
                        &copied);
    return Utf8(std::wstring(buffer, copied));
}

std::vector<std::string> WideListRows(DWORD processId, HWND list, int columns) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (!process) throw driver::Failure("cannot open the program's process");
    constexpr int kChars = 1024;
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string cells;
        for (int column = 0; column < columns; ++column) {
            RemoteMemory memory(process, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
            LVITEMW query{};
            query.iSubItem = column;
            query.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof query));
            query.cchTextMax = kChars;
            memory.Write(&query, sizeof query);
            SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(memory.At(0)));
            std::wstring text(kChars, L'\0');
            ReadProcessMemory(process, memory.At(sizeof query), text.data(), kChars * sizeof(wchar_t), nullptr);
            text.resize(text.find(L'\0'));
            if (column) cells += "|";
            cells += Utf8(text);
        }
        rows.push_back(cells);
    }
    CloseHandle(process);
    return rows;
}

}  // namespace names_test
