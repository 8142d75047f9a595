/*
 * Gives controls their bounds, font, colours, layout, painting and message handling on top of a
 * window. Bounds are kept in units of 96 dpi, and Scale turns them into pixels when they go to the
 * system or a device context. Create adds a control to its parent's children_, and the order of
 * that list matters: Realign stacks aligned children by it, and PaintBelow takes earlier entries
 * as lying underneath. Notifications that arrive at a parent window are handed to the child that
 * sent them through ReflectToChild and Reflected.
 */
#include "platform/ui/Control.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/TextEncoding.h"
#include "platform/ui/Form.h"
#include "platform/ui/Gdi.h"

namespace ui {

// ---- TFont

void TFont::Assign(const FontDescription& description) {
    // The cached handle no longer fits. A null name, a zero height or clDefault keeps the earlier
    // value, while the style is replaced in any case, so 0 clears bold.
    handle_.Reset();
    if (description.name) name_ = description.name;
    if (description.height) height_ = description.height;
    style_ = description.style;
    if (description.color != clDefault) color_ = description.color;
}

HFONT TFont::Handle(int dpi) {
    // One handle is cached, for the last dpi asked for. A height of 12 gives 12 at 96 dpi and 18
    // at 144.
    if (handle_.Get() && handleDpi_ == dpi) return handle_.Get();
    handle_.Reset(CreateFontW(MulDiv(height_, dpi, 96), 0, 0, 0, (style_ & fsBold) ? FW_BOLD : FW_NORMAL,
                              (style_ & fsItalic) != 0, (style_ & fsUnderline) != 0, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                              text::Widen(name_).c_str()));
    handleDpi_ = dpi;
    return handle_.Get();
}

COLORREF ToColorRef(Color color) {
    // With the top bit set, the low byte is a system colour index: 0x8000000F asks for index 15.
    // Otherwise the low 24 bits are the colour itself.
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return color & 0xFFFFFF;
}

// ---- TControl

TControl::~TControl() { DestroyHandle(); }

TForm* TControl::Form() const { return form_; }

// MulDiv rounds to the nearest integer: 75 at 144 dpi is 112.5 and becomes 113.
int TControl::Scale(int value) const { return form_ ? MulDiv(value, form_->Dpi(), 96) : value; }

HWND TControl::ParentWindow() const { return parent_ ? parent_->Handle() : nullptr; }

void TControl::Create(TForm& form, TControl* parent, const ControlDescription& description, int id) {
    // Only the pointer is kept, so the description must outlive the control.
    description_ = &description;
    form_ = &form;
    parent_ = parent;
    name_ = description.name ? description.name : "";
    left_ = description.left;
    top_ = description.top;
    width_ = description.width;
    height_ = description.height;
    visible_ = !(description.options & optHidden);
    align_ = description.align;
    anchors_ = description.anchors;
    color_ = description.color;
    cursor_ = description.cursor;
    font_.Assign(parent->font_.Name().empty() ? FontDescription{} : FontDescription{
        parent->font_.Name().c_str(), parent->font_.Height(), parent->font_.Style(), parent->font_.FontColor()});
    // Name, height and colour fall back to the parent's one by one, but the style does not:
    // setting only a height under a bold parent gives a font that is not bold.
    if (description.font.name || description.font.height || description.font.style || description.font.color != clDefault)
        font_.Assign(FontDescription{description.font.name ? description.font.name : parent->font_.Name().c_str(),
                                     description.font.height ? description.font.height : parent->font_.Height(),
                                     description.font.style, description.font.color != clDefault
                                         ? description.font.color : parent->font_.FontColor()});
    parent->children_.push_back(this);
    CreateHandle(parent->Handle(), id);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle(form.Dpi())), FALSE);
    // Realign measures from these sizes, so anchored children move only by what changes after
    // creation.
    layoutWidth_ = ClientWidth();
    layoutHeight_ = ClientHeight();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (Handle() && parent_) {
        SetWindowPos(Handle(), nullptr, Scale(left_), Scale(top_), Scale(width_), Scale(height_),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (resized) Realign();
    if (align_ != Align::None && parent_) parent_->Realign();
}

void TControl::Realign() {
    int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    // The change since the last layout drives the anchors. When the client width grows from 200 to
    // 250, a child at left 150 with width 40 moves to 200 if anchored right only, and widens to 90
    // if anchored left and right.
    int dw = clientWidth - layoutWidth_, dh = clientHeight - layoutHeight_;
    layoutWidth_ = clientWidth;
    layoutHeight_ = clientHeight;
    int offset = ClientOffset();
    int top = offset, bottom = offset + clientHeight;
    auto place = [](TControl* child, int l, int t, int w, int h) {
        if (l != child->left_ || t != child->top_ || w != child->width_ || h != child->height_) {
            Align keep = child->align_;
            child->align_ = Align::None;  // no call back into this layout
            child->SetBounds(l, t, w, h);
            child->align_ = keep;
        }
    };
    for (TControl* child : children_) {
        if (child->align_ != Align::None || (dw == 0 && dh == 0)) continue;
        int l = child->left_, t = child->top_, w = child->width_, h = child->height_;
        if (child->anchors_ & akRight) (child->anchors_ & akLeft) ? w += dw : l += dw;
        if (child->anchors_ & akBottom) (child->anchors_ & akTop) ? h += dh : t += dh;
        place(child, l, t, w, h);
    }
    // Top children take their room first, then bottom ones, and Client gets the rest: in a height
    // of 300, a top child of 30 and a bottom child of 20 leave 250. Hidden children take no room.
    for (TControl* child : children_)
        if (child->visible_ && child->align_ == Align::Top) {
            place(child, offset, top, clientWidth, child->height_);
            top += child->height_;
        }
    for (TControl* child : children_)
        if (child->visible_ && child->align_ == Align::Bottom) {
            bottom -= child->height_;
            place(child, offset, bottom, clientWidth, child->height_);
        }
    for (TControl* child : children_)
        if (child->visible_ && child->align_ == Align::Client) place(child, offset, top, clientWidth, std::max(bottom - top, 0));
}

// The stored bounds stay as they are; only the pixel positions and the font are worked out again,
// so the form must already report its new dpi.
void TControl::UpdateScale() {
    if (!Handle()) return;
    if (parent_) {
        SetWindowPos(Handle(), nullptr, Scale(left_), Scale(top_), Scale(width_), Scale(height_),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle(form_->Dpi())), FALSE);
    for (TControl* child : children_) child->UpdateScale();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (Handle()) ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
    // An aligned child gives up or claims its strip when its visibility changes, so the parent
    // lays out again.
    if (align_ != Align::None && parent_) parent_->Realign();
}

bool TControl::Enabled() const { return Handle() && IsWindowEnabled(Handle()); }
void TControl::SetEnabled(bool enabled) {
    if (Handle()) EnableWindow(Handle(), enabled);
}

void TControl::BringToFront() {
    if (parent_) {
        // The list has to follow the z-order, because PaintBelow stops at this control and would
        // otherwise leave out siblings that now lie beneath it.
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        siblings.push_back(this);
    }
    if (Handle()) {
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

std::string TControl::Caption() const {
    if (!Handle()) return std::string();
    int length = GetWindowTextLengthW(Handle());
    // One character more for the terminating null; resizing to the count really copied drops it
    // again.
    std::wstring wide(length + 1, L'\0');
    wide.resize(GetWindowTextW(Handle(), wide.data(), length + 1));
    return text::Narrow(wide);
}

void TControl::SetCaption(const std::string& caption) {
    SetWindowTextW(Handle(), text::Widen(caption).c_str());
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TControl::FontChanged() {
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle(form_->Dpi())), FALSE);
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Walks up to the nearest ancestor with a colour of its own, and ends at clBtnFace if there is
// none.
Color TControl::BackColor() const {
    if (color_ != clDefault) return color_;
    return parent_ ? parent_->BackColor() : clBtnFace;
}

void TControl::SetColor(Color color) {
    color_ = color;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TControl::PaintContent(HDC, int, int) {}

bool TControl::Reflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool TControl::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND from = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : reinterpret_cast<HWND>(lParam);
    TControl* target = form_ ? form_->ControlOf(from) : nullptr;
    return target && target != this && target->Reflected(message, wParam, lParam, result);
}

void TControl::PaintBelow(HDC dc) {
    RECT area = {0, 0, Scale(width_), Scale(height_)};
    FillSolid(dc, area, ToColorRef(parent_ ? parent_->BackColor() : BackColor()));
    if (!parent_) return;
    // Graphic siblings earlier in the list are drawn again here, shifted to this control's origin,
    // so that they show wherever PaintContent leaves gaps.
    for (TControl* sibling : parent_->children_) {
        if (sibling == this) break;
        if (!sibling->IsGraphic() || !sibling->visible_) continue;
        // Each position is scaled before subtracting, to match the pixels the windows were placed
        // at: at 120 dpi, lefts of 1 and 2 land on 1 and 3, a distance of 2, whereas scaling the
        // difference would give 1.
        int dx = Scale(sibling->left_) - Scale(left_), dy = Scale(sibling->top_) - Scale(top_);
        POINT previous;
        SetViewportOrgEx(dc, dx, dy, &previous);
        sibling->PaintContent(dc, Scale(sibling->width_), Scale(sibling->height_));
        SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
    }
}

void TControl::PaintGraphic() {
    TPaintDC dc(Handle());
    RECT client;
    GetClientRect(Handle(), &client);
    TMemoryDC memory(dc.Get());
    // Drawing off screen and copying once avoids flicker. The bitmap is made from the window's
    // context, since a new memory context is monochrome.
    TBitmap bitmap(
        CreateCompatibleBitmap(dc.Get(), std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)));
    TSelection selected(memory.Get(), bitmap.Get());
    PaintBelow(memory.Get());
    PaintContent(memory.Get(), client.right, client.bottom);
    BitBlt(dc.Get(), 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
}

LRESULT TControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        if (cursor_ == Cursor::Hand && LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        // Windows reports leaving once per request, so tracking is asked for again at each entry.
        if (!mouseInside_) {
            mouseInside_ = true;
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, Handle(), 0};
            TrackMouseEvent(&track);
            if (OnMouseEnter) OnMouseEnter(this);
        }
        break;
    case WM_MOUSELEAVE:
        mouseInside_ = false;
        if (OnMouseLeave) OnMouseLeave(this);
        break;
    case WM_LBUTTONDOWN:
        if (IsGraphic()) pressed_ = true;
        break;
    case WM_LBUTTONUP:
        // A click needs an earlier press on this control and a release inside its client area.
        if (IsGraphic() && pressed_) {
            pressed_ = false;
            POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            GetClientRect(Handle(), &client);
            if (PtInRect(&client, point) && OnClick) OnClick(this);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Reports the background as erased, because PaintGraphic covers the whole client area.
        if (IsGraphic()) return 1;
        break;
    case WM_PAINT:
        if (IsGraphic()) {
            PaintGraphic();
            return 0;
        }
        break;
    case WM_NCHITTEST:
        if (IsGraphic()) return HTCLIENT;  // static-like windows would say HTTRANSPARENT
        break;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
        LRESULT result = 0;
        // For the colour messages the result is the brush to paint with. If the child does not
        // take the message, the default handling below applies.
        if (ReflectToChild(message, wParam, lParam, result)) return result;
        break;
    }
    }
    return TWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
