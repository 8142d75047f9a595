// The base of every control: a window with a place in its parent (pixels at 96 dpi, scaled
// to the form's dpi), alignment and anchors, a font, a colour, a cursor and mouse events.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/FormDescription.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace ui {

class TControl;
class TForm;
using TNotifyEvent = std::function<void(TControl* sender)>;

// A font as the form description gives it; the handle is made for a dpi on demand.
class TFont {
public:
    TFont() = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(const FontDescription& description);
    const std::string& Name() const { return name_; }
    int Height() const { return height_; }
    uint8_t Style() const { return style_; }
    Color FontColor() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    HFONT Handle(int dpi);  // owned by the font

private:
    std::string name_ = "Tahoma";
    int height_ = -11;
    uint8_t style_ = 0;
    Color color_ = clWindowText;
    TGdiObject<HFONT> handle_;
    int handleDpi_ = 0;
};

COLORREF ToColorRef(Color color);

class TControl : public TWindow {
public:
    ~TControl() override;

    const std::string& Name() const { return name_; }
    TControl* Parent() const { return parent_; }
    TForm* Form() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    // The area inside the control's border, where its children are laid out.
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    virtual int ClientOffset() const { return 0; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    void BringToFront();

    std::string Caption() const;
    virtual void SetCaption(const std::string& caption);
    TFont& Font() { return font_; }
    // Redraws the control after its font or colour changed.
    virtual void FontChanged();
    Color BackColor() const;  // its colour, or its parent's when it has none of its own
    void SetColor(Color color);
    Cursor CursorShape() const { return cursor_; }
    void SetCursor(Cursor cursor) { cursor_ = cursor; }
    Align Alignment() const { return align_; }

    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // Builds the control from its description as a child of parent (nullptr: the form).
    virtual void Create(TForm& form, TControl* parent, const ControlDescription& description, int id);
    // Places the children after this control's client area changed size.
    void Realign();
    // Moves every window to its place at the form's present dpi, fonts included.
    void UpdateScale();

    // A notification from the system control behind this object, which the system sends to
    // its parent (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*); returns whether it was handled.
    virtual bool Reflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Graphic controls (labels, images, shapes, bevels) draw through this, so that the
    // ones below show through the transparent parts of the ones above.
    virtual bool IsGraphic() const { return false; }
    virtual void PaintContent(HDC dc, int width, int height);

protected:
    TControl() = default;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void CreateHandle(HWND parentWindow, int id) = 0;
    // Paints the parent's colour and the graphic siblings below this control.
    void PaintBelow(HDC dc);
    // The WM_PAINT of graphic controls: what lies below, then the content, double-buffered.
    void PaintGraphic();
    int Scale(int value) const;
    HWND ParentWindow() const;
    // Passes WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* on to the control of the form they come from.
    bool ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    const ControlDescription* description_ = nullptr;
    TForm* form_ = nullptr;
    TControl* parent_ = nullptr;
    std::vector<TControl*> children_;
    std::string name_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    Align align_ = Align::None;
    uint8_t anchors_ = akLeftTop;
    Color color_ = clDefault;
    Cursor cursor_ = Cursor::Default;
    TFont font_;
    bool mouseInside_ = false;
    bool pressed_ = false;
    int layoutWidth_ = 0, layoutHeight_ = 0;  // client size the children were last placed for

    friend class TForm;
};

}  // namespace ui
