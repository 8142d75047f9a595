#include "platform/TextEncoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Gdi.h"

namespace ui {

void TLabel::CreateHandle(HWND parentWindow, int id) {
    autoSize_ = (description_->options & optAutoSize) != 0;
    transparent_ = (description_->options & optTransparent) != 0;
    textAlign_ = description_->textAlign;
    CreateOwn(0, description_->caption ? description_->caption : "",
              WS_CHILD | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0), Scale(left_), Scale(top_),
              Scale(width_), Scale(height_), parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    TFont measuring;
    measuring.Assign(FontDescription{font_.Name().c_str(), font_.Height(), font_.Style(), font_.FontColor()});
    const std::wstring caption = text::Widen(Caption());
    SIZE size = {};
    TEXTMETRICW metrics = {};
    // Measured in the font the label is drawn in: a font does not grow in proportion to the
    // dpi (hinting widens some letters), so a text measured at 96 dpi and scaled up can be cut.
    const int dpi = form_ ? form_->Dpi() : 96;
    {
        TClientDC screen(nullptr);
        TSelection font(screen.Get(), measuring.Handle(dpi));
        GetTextExtentPoint32W(screen.Get(), caption.c_str(), static_cast<int>(caption.size()), &size);
        GetTextMetricsW(screen.Get(), &metrics);
    }
    // Rounded up, so that the scaled size holds every pixel of the text.
    auto unscaled = [dpi](int pixels) { return (pixels * 96 + dpi - 1) / dpi; };
    SetBounds(left_, top_, unscaled(size.cx), unscaled(metrics.tmHeight));
}

void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    AdjustSize();
}

void TLabel::FontChanged() {
    TControl::FontChanged();
    AdjustSize();
}

void TLabel::PaintContent(HDC dc, int width, int height) {
    RECT area = {0, 0, width, height};
    if (!transparent_) FillSolid(dc, area, ToColorRef(BackColor()));
    TSelection font(dc, font_.Handle(form_->Dpi()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(font_.FontColor()));
    const std::wstring caption = text::Widen(Caption());
    // A text longer than its label shows where it is cut: a path keeps its file name.
    UINT format = DT_NOPREFIX | DT_SINGLELINE |
                  (caption.find(L'\\') != std::wstring::npos ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS) |
                  (textAlign_ == TextAlign::Right ? DT_RIGHT : textAlign_ == TextAlign::Center ? DT_CENTER : DT_LEFT);
    if (!IsWindowEnabled(Handle())) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &area, format);
}

}  // namespace ui
