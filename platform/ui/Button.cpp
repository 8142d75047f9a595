/*
 * Wraps the system push button and turns its notifications into Click. CreateHandle makes the
 * window from the description and, for a glyph button, has LoadGlyph build an image list with one
 * picture per button state. Clicks and colour requests go to the parent window first and come back
 * through Reflected, which runs Click or supplies the background brush.
 */
#include "platform/ui/Controls.h"

#include <cstdint>
#include <vector>
#include "platform/ui/Form.h"

namespace ui {
namespace {

const char* StockGlyph(ButtonKind kind) {
    switch (kind) {
    case ButtonKind::Ok: return "GLYPH_OK";
    case ButtonKind::Cancel: return "GLYPH_CANCEL";
    case ButtonKind::Help: return "GLYPH_HELP";
    default: return nullptr;
    }
}

// The header of a top-down 32-bit picture.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    // A negative height makes the rows run from top to bottom, so row y starts at y * width.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

}  // namespace

bool TButton::IsDefault() const { return description_ && (description_->options & optDefault); }
bool TButton::IsCancel() const { return description_ && (description_->options & optCancel); }

void TButton::CreateHandle(HWND parentWindow, int id) {
    CreateSystem(0, "BUTTON", description_->caption ? description_->caption : "",
                 WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0) |
                     (IsDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                 Scale(left_), Scale(top_), Scale(width_), Scale(height_), parentWindow,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    // A picture named in the description wins over the stock glyph.
    const char* glyph = description_->picture ? description_->picture : StockGlyph(description_->buttonKind);
    if (description_->kind == ControlKind::GlyphButton && glyph) LoadGlyph(glyph);
}

// The glyph holds the normal and the disabled image side by side, with the colour of its
// bottom-left pixel as the transparent colour. The button's image list has one image per
// button state, 32-bit with an alpha channel.
void TButton::LoadGlyph(const char* resourceName) {
    TPicture glyph;
    glyph.LoadFromResource(resourceName);
    // Each image is a square with the picture's height as its side: a 32 by 16 picture gives two
    // of 16 by 16.
    int size = glyph.Height();
    glyphs_.Reset(comctl::ImageList_Create(size, size, ILC_COLOR32, 6, 0));
    if (!glyphs_.Get()) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(glyph.Width()) * size);
    TClientDC screen(nullptr);
    BITMAPINFO format = TopDown32(glyph.Width(), size);
    GetDIBits(screen.Get(), glyph.Handle(), 0, size, pixels.data(), &format, DIB_RGB_COLORS);
    // The bottom-left pixel starts the last row: index 15 * 32 = 480 in a 32 by 16 picture. The
    // mask drops the top byte, which is no part of the colour.
    uint32_t transparent = pixels[static_cast<size_t>(size - 1) * glyph.Width()] & 0xFFFFFF;
    TBitmap halves[2];
    for (int half = 0; half < 2; ++half) {
        BITMAPINFO imageFormat = TopDown32(size, size);
        void* bits = nullptr;
        halves[half].Reset(CreateDIBSection(screen.Get(), &imageFormat, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bits) return;
        auto* target = static_cast<uint32_t*>(bits);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint32_t pixel = pixels[static_cast<size_t>(y) * glyph.Width() + half * size + x] & 0xFFFFFF;
                // Transparent pixels become 0, alpha included; the others get alpha 255, since the
                // masking above has cleared it.
                target[y * size + x] = pixel == transparent ? 0 : (pixel | 0xFF000000u);
            }
    }
    const int order[6] = {0, 0, 0, 1, 0, 0};  // normal, hot, pressed, disabled, defaulted, stylus hot
    // ImageList_Add copies the bitmap, so the halves may go at the end of this method, but the
    // list must live on in glyphs_ while the button uses it.
    for (int state : order) comctl::ImageList_Add(glyphs_.Get(), halves[state].Get(), nullptr);
    BUTTON_IMAGELIST list = {glyphs_.Get(), {4, 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
    SendMessageW(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

void TButton::Click() {
    // The modal result is set before OnClick runs; a result of zero leaves the form alone.
    if (description_ && description_->modalResult && form_) form_->SetModalResult(description_->modalResult);
    if (OnClick) OnClick(this);
}

bool TButton::Reflected(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        Click();
        result = 0;
        return true;
    }
    if (message == WM_CTLCOLORBTN) {
        // DC_BRUSH takes its colour from the device context, so there is no brush to create or
        // free for each request.
        SetDCBrushColor(reinterpret_cast<HDC>(wParam), ToColorRef(BackColor()));
        result = reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
        return true;
    }
    return false;
}

}  // namespace ui
