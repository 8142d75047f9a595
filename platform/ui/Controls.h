// The controls that forms are made of.
#pragma once
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Picture.h"

#include <commctrl.h>

namespace ui {

// A container with a colour, an outer bevel and a centred caption.
class TPanel : public TControl {
public:
    int ClientWidth() const override { return width_ - 2 * ClientOffset(); }
    int ClientHeight() const override { return height_ - 2 * ClientOffset(); }
    int ClientOffset() const override { return bevel_ == BevelKind::None ? 0 : 1; }

protected:
    void CreateHandle(HWND parentWindow, int id) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc);
    BevelKind bevel_ = BevelKind::Raised;
};

// An empty area in which code places a component of its own (the web view).
class THost : public TPanel {
public:
    std::function<void(int width, int height)> OnResized;  // physical pixels
protected:
    void CreateHandle(HWND parentWindow, int id) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TLabel : public TControl {
public:
    // Whether the label sizes itself to its text.
    bool AutoSize() const { return autoSize_; }
    void SetCaption(const std::string& caption) override;
    void FontChanged() override;
    bool IsGraphic() const override { return true; }
    void PaintContent(HDC dc, int width, int height) override;

protected:
    void CreateHandle(HWND parentWindow, int id) override;
    void AdjustSize();
    bool autoSize_ = false;
    bool transparent_ = false;
    TextAlign textAlign_ = TextAlign::Left;
};

// A push button; with a picture it is a glyph button (two images side by side: normal
// and disabled).
class TButton : public TControl {
public:
    ~TButton() override { DestroyHandle(); }
    void Click();  // what a press does: the modal result, then OnClick
    bool IsDefault() const;
    bool IsCancel() const;
    bool Reflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    void CreateHandle(HWND parentWindow, int id) override;
    void LoadGlyph(const char* resourceName);
    TImageList glyphs_;  // after the window, which shows it
};

class TImage : public TControl {
public:
    TPicture& Picture() { return picture_; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return center_; }
    bool IsGraphic() const override { return true; }
    void PaintContent(HDC dc, int width, int height) override;

protected:
    void CreateHandle(HWND parentWindow, int id) override;
    TPicture picture_;
    bool stretch_ = false;
    bool center_ = false;
};

class TShape : public TControl {
public:
    bool IsGraphic() const override { return true; }
    void PaintContent(HDC dc, int width, int height) override;
protected:
    void CreateHandle(HWND parentWindow, int id) override;
};

class TBevel : public TControl {
public:
    bool IsGraphic() const override { return true; }
    void PaintContent(HDC dc, int width, int height) override;
protected:
    void CreateHandle(HWND parentWindow, int id) override;
};

class TEdit : public TControl {
public:
    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
protected:
    void CreateHandle(HWND parentWindow, int id) override;
};

class TListView : public TControl {
public:
    int RowCount() const;
    // Adds a row; returns its index.
    int AddRow(const std::string& caption);
    void SetCell(int row, int column, const std::string& text);
    std::string Cell(int row, int column) const;
protected:
    void CreateHandle(HWND parentWindow, int id) override;
};

class TProgressBar : public TControl {
public:
    int Min() const;
    int Max() const;
    int Position() const;
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);
protected:
    void CreateHandle(HWND parentWindow, int id) override;
};

// Read-only rich-text view: loads a file as rich text or plain text, detects web
// addresses in its text and reports clicks on them.
class TRichView : public TControl {
public:
    std::function<void(TControl* sender, const std::string& url)> OnURLClick;
    bool PlainText() const { return plainText_; }
    void SetPlainText(bool plain) { plainText_ = plain; }
    // Raises EFOpenError when the file cannot be read.
    void LoadFromFile(const std::string& path);
    // The same for a document in memory (RTF, or a text in plain-text mode).
    void LoadFromText(std::string data);
    std::string Text() const;
    bool Reflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    void CreateHandle(HWND parentWindow, int id) override;
    bool plainText_ = false;
};

}  // namespace ui
