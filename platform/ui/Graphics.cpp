// The graphic controls: image, shape and bevel.
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Gdi.h"

namespace ui {
// Expands inside a CreateHandle, since it uses that method's parentWindow and id. Bounds are kept
// at 96 dpi and scaled only here, at the call; for a child window the menu argument carries the
// control id.
#define TS_CREATE_GRAPHIC()                                                                                   \
    CreateOwn(0, description_->caption ? description_->caption : "",                                         \
              WS_CHILD | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0), Scale(left_),                \
              Scale(top_), Scale(width_), Scale(height_), parentWindow,                               \
              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)))

void TImage::CreateHandle(HWND parentWindow, int id) {
    stretch_ = (description_->options & optStretch) != 0;
    center_ = (description_->options & optCenter) != 0;
    TS_CREATE_GRAPHIC();
    if (description_->picture) picture_.LoadFromResource(description_->picture);
    // The size can be taken only after the picture is loaded. Its pixels count as 96 dpi units,
    // and an aligned image is left out because its size comes from the alignment.
    if ((description_->options & optAutoSize) && !picture_.Empty() && align_ == Align::None)
        SetBounds(left_, top_, picture_.Width(), picture_.Height());
}

// CreateHandle sets stretch_ from the description, so a value set before the window exists is
// lost.
void TImage::SetStretch(bool stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TImage::PaintContent(HDC dc, int width, int height) {
    if (picture_.Empty()) return;
    TMemoryDC source(dc);
    // Declared after the memory context, so the bitmap is selected out again before that context
    // is deleted.
    TSelection picture(source.Get(), picture_.Handle());
    int pictureWidth = Scale(picture_.Width()), pictureHeight = Scale(picture_.Height());
    SetStretchBltMode(dc, HALFTONE);
    if (stretch_) {
        StretchBlt(dc, 0, 0, width, height, source.Get(), 0, 0, picture_.Width(), picture_.Height(), SRCCOPY);
    } else {
        // A picture larger than the control gets a negative offset and loses the same amount on
        // both sides: width 100 and picture 140 give x = -20.
        int x = center_ ? (width - pictureWidth) / 2 : 0, y = center_ ? (height - pictureHeight) / 2 : 0;
        StretchBlt(dc, x, y, pictureWidth, pictureHeight, source.Get(), 0, 0, picture_.Width(), picture_.Height(),
                   SRCCOPY);
    }
}

void TShape::CreateHandle(HWND parentWindow, int id) { TS_CREATE_GRAPHIC(); }

// The brush and pen are declared before their selections, so they are deleted only after the old
// objects are back in the context; GDI does not delete a pen or brush that is still selected.
void TShape::PaintContent(HDC dc, int width, int height) {
    bool hasPen = description_->penColor != clDefault;
    TBrush brush(CreateSolidBrush(ToColorRef(color_ == clDefault ? clWhite : color_)));
    TPen pen(hasPen ? CreatePen(PS_SOLID, 1, ToColorRef(description_->penColor)) : nullptr);
    TSelection brushSelected(dc, brush.Get());
    TSelection penSelected(dc, hasPen ? static_cast<HGDIOBJ>(pen.Get()) : GetStockObject(NULL_PEN));
    // Without a pen the rectangle's right and bottom edges would stay unpainted.
    int extra = hasPen ? 0 : 1;
    // For a width of 10 without a pen the call passes 11, and the fill covers columns 0 to 9.
    Rectangle(dc, 0, 0, width + extra, height + extra);
}

void TBevel::CreateHandle(HWND parentWindow, int id) { TS_CREATE_GRAPHIC(); }

void TBevel::PaintContent(HDC dc, int width, int height) {
    RECT area = {0, 0, width, height};
    // Any kind but Raised gets the sunken edge. The line-or-box choice below compares scaled
    // pixels, so at 144 dpi a height of 3 still counts as a line.
    UINT edge = description_->bevel == BevelKind::Raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER;
    // A bevel no higher than two pixels is a line across its width.
    DrawEdge(dc, &area, edge, height <= Scale(2) ? (BF_TOP | BF_BOTTOM) : BF_RECT);
}

}  // namespace ui
