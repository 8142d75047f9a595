/*
 * Asks a list view for its row count, then fetches each cell through a block of memory in the
 * owning process and joins the cells into rows. The process handle opened first serves those
 * transfers; failing to open it throws driver::Failure.
 */
#include "tests/names/WideTexts.h"

#include <commctrl.h>

#include "tests/driver/Check.h"
#include "tests/driver/RemoteTree.h"
#include "tests/driver/Program.h"

namespace names_test {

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
            // The system does not translate this message's pointers between processes, so the text
            // address must be valid in the list view's own; the text area follows the LVITEMW.
            query.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof query));
            query.cchTextMax = kChars;
            memory.Write(&query, sizeof query);
            SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(memory.At(0)));
            if (column) cells += "|";
            cells += driver::Utf8(memory.ReadWideText(sizeof query, kChars));
        }
        rows.push_back(cells);
    }
    CloseHandle(process);
    return rows;
}

}  // namespace names_test
