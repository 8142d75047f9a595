#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace ui {

void TListView::CreateHandle(HWND parentWindow, int id) {
    DWORD style = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                  (visible_ ? WS_VISIBLE : 0);
    if (description_->options & optReadOnly) style |= LVS_NOSORTHEADER;
    CreateSystem(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style, Scale(left_), Scale(top_),
                 Scale(width_), Scale(height_), parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < description_->columnCount; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(description_->columns[i].caption);
        column.cx = Scale(description_->columns[i].width);
        column.iSubItem = i;
        SendMessageA(Handle(), LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

int TListView::RowCount() const { return static_cast<int>(SendMessageA(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

int TListView::AddRow(const std::string& caption) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = RowCount();
    item.pszText = const_cast<char*>(caption.c_str());
    return static_cast<int>(SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void TListView::SetCell(int row, int column, const std::string& text) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(Handle(), LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

std::string TListView::Cell(int row, int column) const {
    char buffer[1024] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(Handle(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

}  // namespace ui
