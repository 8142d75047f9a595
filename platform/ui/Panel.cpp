/*
 * Paints a panel's background, bevel and centred caption, and gives other controls a window to sit
 * in. Screen painting and printing into a supplied context share one paint routine. The host
 * variant is a panel without a bevel that also reports its size changes to a callback.
 */
#include "platform/TextEncoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Gdi.h"

namespace ui {

void TPanel::CreateHandle(HWND parentWindow, int id) {
    bevel_ = description_->bevel;
    // The control-parent style lets Tab reach the controls inside the panel, and WS_CLIPCHILDREN
    // keeps the background fill from painting over them.
    CreateOwn(WS_EX_CONTROLPARENT, description_->caption ? description_->caption : "",
              WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0), Scale(left_),
              Scale(top_), Scale(width_), Scale(height_), parentWindow,
              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void TPanel::Paint(HDC dc) {
    RECT area;
    GetClientRect(Handle(), &area);
    FillSolid(dc, area, ToColorRef(BackColor()));
    if (bevel_ == BevelKind::Raised) DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    if (bevel_ == BevelKind::Lowered) DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT);
    const std::wstring caption = text::Widen(Caption());
    if (!caption.empty()) {
        TSelection font(dc, font_.Handle(form_->Dpi()));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ToColorRef(font_.FontColor()));
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

LRESULT TPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the erasing as done: Paint fills the whole client area, and a separate erase
        // would flicker.
        return 1;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT: {
        TPaintDC dc(Handle());
        Paint(dc.Get());
        return 0;
    }
    case WM_SETTEXT: {
        // The base class takes the new text first, so the repaint finds the new caption.
        LRESULT result = TControl::HandleMessage(message, wParam, lParam);
        InvalidateRect(Handle(), nullptr, TRUE);
        return result;
    }
    }
    return TControl::HandleMessage(message, wParam, lParam);
}

void THost::CreateHandle(HWND parentWindow, int id) {
    TPanel::CreateHandle(parentWindow, id);
    // Must follow the panel's creation, which copies the bevel from the description, where the
    // default is Raised.
    bevel_ = BevelKind::None;
}

LRESULT THost::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The callback gets the client size in real pixels, not at 96 dpi, and runs before the base
    // class sees the message.
    if (message == WM_SIZE && OnResized) OnResized(LOWORD(lParam), HIWORD(lParam));
    return TPanel::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
