/*
 * Shows rows of text in columns with the system's list view in report mode. The rows and cells
 * live in the system control, so each method is a message to its window and needs CreateHandle to
 * have run. A row is appended with its first cell, and the index returned then serves to fill or
 * read the other columns. Text is converted to UTF-16 on the way in and back on the way out.
 */
#include "platform/ui/Controls.h"

#include <iterator>

#include "platform/TextEncoding.h"
#include "platform/ui/Form.h"

namespace ui {

void TListView::CreateHandle(HWND parentWindow, int id) {
    DWORD style = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                  (visible_ ? WS_VISIBLE : 0);
    // Read-only here only stops the column headers from acting as buttons.
    if (description_->options & optReadOnly) style |= LVS_NOSORTHEADER;
    CreateSystem(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style, Scale(left_), Scale(top_),
                 Scale(width_), Scale(height_), parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < description_->columnCount; ++i) {
        // A local copy, because the column structure wants a writable, terminated buffer that
        // lasts until the message returns.
        std::wstring caption = text::Widen(description_->columns[i].caption ? description_->columns[i].caption : "");
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = caption.data();
        column.cx = Scale(description_->columns[i].width);
        // Column i is subitem i, so SetCell and Cell take the position in the description's column
        // table.
        column.iSubItem = i;
        SendMessageW(Handle(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

int TListView::RowCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

int TListView::AddRow(const std::string& caption) {
    std::wstring wide = text::Widen(caption);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    // Inserting at the present count appends: with 3 rows the new one gets index 3. A failed
    // insertion returns -1.
    item.iItem = RowCount();
    item.pszText = wide.data();
    return static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void TListView::SetCell(int row, int column, const std::string& text) {
    std::wstring wide = text::Widen(text);
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(Handle(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Holds at most 1023 characters and the terminator; a longer cell comes back cut.
std::string TListView::Cell(int row, int column) const {
    wchar_t buffer[1024] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    const auto length = SendMessageW(Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text::Narrow(std::wstring_view(buffer, static_cast<size_t>(length)));
}

}  // namespace ui
