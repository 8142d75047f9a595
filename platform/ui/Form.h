// A form: a top-level window built from its stored description, with its controls, the
// keyboard interface of a dialog (Tab, Enter for the default button, Esc for the cancel
// button), a minimum size, modal and modeless showing, and per-monitor dpi scaling.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ui/Control.h"

namespace ui {

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

enum class WindowState { Normal, Maximized };

class TForm : public TControl {
public:
    explicit TForm(const FormDescription& description, TForm* owner = nullptr);
    ~TForm() override;

    // Builds the window and its controls (hidden), binds the handlers that the description
    // names to the form's implementation of them, calls Loaded and runs the creation handler;
    // an exception from that handler is shown in the error box and the form stays.
    void Create();
    // Runs the destruction handler (exceptions swallowed) and destroys the window.
    void Destroy();

    TControl* FindControl(const std::string& name) const;
    // The control of this form whose window that is; nullptr for any other window.
    TControl* ControlOf(HWND window) const;
    template <class T>
    T& Control(const std::string& name) const {
        auto* control = dynamic_cast<T*>(FindControl(name));
        if (!control) throw Exception("No control " + name + " of that kind in form " + Name() + ".");
        return *control;
    }

    int Dpi() const { return dpi_; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetBounds(int left, int top, int width, int height) override;  // outer size at 96 dpi
    WindowState State() const { return state_; }
    void SetWindowState(WindowState state);
    // Width of a text in the form's font, in pixels at 96 dpi.
    int TextWidth(const std::string& text);

    void Show();
    int ShowModal();
    void Hide();
    void Close();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    void UpdateIcon();
    // A command that IsDialogMessage sends for Enter or Esc.
    void PressDefault(bool cancel);
    // What the system's dialog manager does for dialog boxes, for this form: the first
    // control in tab order takes the focus when the form is first activated, the control
    // that had it gets it back when the form is activated again (after a message box, or
    // after the user switched windows), and Enter presses the push button that has the
    // focus, or else the default button.
    void UseDialogKeyboard() { dialogKeyboard_ = true; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateHandle(HWND parentWindow, int id) override;
    // The controls exist and their handlers are bound; the creation handler comes next.
    virtual void Loaded() {}
    // The form's controls have been scaled to another dpi; windows of its own that are no
    // control of the stored form follow here.
    virtual void DpiChanged() {}
    void Fire(TNotifyHandler handler);

private:
    std::unique_ptr<TControl> MakeControl(ControlKind kind);
    LRESULT Activate(WPARAM wParam, LPARAM lParam);
    // Before the first showing: a dialog widens for a label longer than its stored width
    // allows, every form keeps inside the work area of its monitor (a dialog by a smaller
    // scale, a sizeable window by a smaller size), and the form is centred there.
    void FitLabels();
    void FitWorkArea();
    void ApplyDpi(int dpi);
    void ApplyPosition();

    const FormDescription& formDescription_;
    TForm* owner_;
    TFormEvents* events_ = nullptr;  // this form's implementation of its description's handlers
    std::vector<std::unique_ptr<TControl>> controls_;
    int dpi_ = 96;
    int modalResult_ = mrNone;
    bool modal_ = false;
    bool shownOnce_ = false;
    bool destroyed_ = false;
    bool dialogKeyboard_ = false;
    HWND savedFocus_ = nullptr;  // the control that had the focus when the form was deactivated
    WindowState state_ = WindowState::Normal;
};

}  // namespace ui
