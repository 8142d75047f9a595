/*
 * Builds a window and its controls from a FormDescription and runs it, modally or not. Create
 * makes the frame first, then the controls in listed order, and binds their events to the derived
 * form's TFormEvents handlers. Sizes are kept in units of 96 dpi and converted with dpi_ wherever
 * they meet the system. The first Show fits and places the window; ShowModal then runs a message
 * loop until modalResult_ is set. Destroy fires the last handler and clears events_ before the
 * window goes.
 */
#include "platform/ui/Form.h"

#include <algorithm>
#include <iterator>

#include "platform/TextEncoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

namespace ui {
namespace {

// Control ids are this number plus the index in the description, well clear of IDOK (1) and
// IDCANCEL (2), which WM_COMMAND below treats as Enter and Esc.
constexpr int kFirstControlId = 1000;

// Yields null when the running system's user32.dll does not export the name, so callers must test
// the result before calling it.
template <class Function>
Function SystemFunction(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// The monitor's area that task bars and docked windows leave free.
RECT WorkArea(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
    // Fallback for a failed monitor query: the whole primary screen, which the next call narrows
    // to its work area if it succeeds.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// The space the stored dialogs keep between their controls and their right edge.
constexpr int kDialogMargin = 8;
// The smallest scale a dialog is drawn at to fit a small screen: below it no text is readable.
constexpr int kSmallestDpi = 48;

// The lookup is done once and kept. Systems without GetDpiForSystem report their dpi through the
// screen's device context instead.
int SystemDpi() {
    static auto getDpiForSystem = SystemFunction<UINT(WINAPI*)()>("GetDpiForSystem");
    if (getDpiForSystem) return static_cast<int>(getDpiForSystem());
    TClientDC screen(nullptr);
    return GetDeviceCaps(screen.Get(), LOGPIXELSX);
}

}  // namespace

TForm::TForm(const FormDescription& description, TForm* owner) : formDescription_(description), owner_(owner) {
    form_ = this;
}

TForm::~TForm() { Destroy(); }

std::unique_ptr<TControl> TForm::MakeControl(ControlKind kind) {
    switch (kind) {
    case ControlKind::Panel: return std::make_unique<TPanel>();
    case ControlKind::Label: return std::make_unique<TLabel>();
    case ControlKind::GlyphButton:
    case ControlKind::Button: return std::make_unique<TButton>();
    case ControlKind::Image: return std::make_unique<TImage>();
    case ControlKind::Shape: return std::make_unique<TShape>();
    case ControlKind::Bevel: return std::make_unique<TBevel>();
    case ControlKind::Edit: return std::make_unique<TEdit>();
    case ControlKind::ListView: return std::make_unique<TListView>();
    case ControlKind::ProgressBar: return std::make_unique<TProgressBar>();
    case ControlKind::RichText: return std::make_unique<TRichView>();
    case ControlKind::Host: return std::make_unique<THost>();
    }
    throw Exception("Unknown control kind.");
}

// Returns the first exact, case-sensitive match, or null. Create uses it to find parents, so it
// sees only the controls made up to then.
TControl* TForm::FindControl(const std::string& name) const {
    for (const auto& control : controls_)
        if (control->Name() == name) return control.get();
    return nullptr;
}

// The early return matters: a null window would otherwise match a control whose own window does
// not exist.
TControl* TForm::ControlOf(HWND window) const {
    if (!window) return nullptr;
    for (const auto& control : controls_)
        if (control->Handle() == window) return control.get();
    return nullptr;
}

namespace {

bool NamesHandlers(const ControlDescription& control) {
    return control.onClick || control.onMouseEnter || control.onMouseLeave || control.onUrlClick;
}

bool NamesHandlers(const FormDescription& form) {
    if (form.onCreate || form.onDestroy || form.onResize || form.onShow) return true;
    for (int i = 0; i < form.controlCount; ++i)
        if (NamesHandlers(form.controls[i])) return true;
    return false;
}

// The class name has to be tested as well, because the low style bits mean something else in
// windows of other classes, and check boxes and group boxes are also of class Button.
bool IsPushButton(HWND window) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiW(name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

void TForm::CreateHandle(HWND parentWindow, int) {
    DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (formDescription_.border == BorderStyle::Sizeable)
        style |= WS_OVERLAPPEDWINDOW;
    else {
        style |= WS_POPUP | DS_MODALFRAME;
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    int width = Scale(formDescription_.width), height = Scale(formDescription_.height);
    // The description may give the size of the client area; the frame and caption are then added
    // around it. Otherwise the size already includes them.
    if (formDescription_.clientSize) {
        RECT frame = {0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
    }
    CreateOwn(exStyle, formDescription_.caption, style, CW_USEDEFAULT, CW_USEDEFAULT, width, height, parentWindow,
              nullptr);
    RECT frame;
    GetWindowRect(Handle(), &frame);
    // The system may have given the window another size than requested, so the real one is read
    // back in 96 dpi units: 600 pixels at 144 dpi are stored as 400.
    width_ = MulDiv(frame.right - frame.left, 96, dpi_);
    height_ = MulDiv(frame.bottom - frame.top, 96, dpi_);
}

void TForm::Create() {
    // Called from the derived form's constructor or later: the cast sees the whole form.
    events_ = dynamic_cast<TFormEvents*>(this);
    // Fails early and loudly: without TFormEvents, Fire would silently skip every handler that the
    // description names.
    if (!events_ && NamesHandlers(formDescription_))
        throw Exception(std::string("Form ") + formDescription_.name + " does not implement its handlers.");
    Application.LoadControlLibraries();
    Application.AddForm(this);
    name_ = formDescription_.name;
    font_.Assign(formDescription_.font);
    color_ = formDescription_.color;
    // Must be known before CreateHandle, which scales the frame with it.
    dpi_ = SystemDpi();
    CreateHandle(owner_ ? owner_->Handle() : nullptr, 0);
    layoutWidth_ = ClientWidth();
    layoutHeight_ = ClientHeight();
    for (int i = 0; i < formDescription_.controlCount; ++i) {
        const ControlDescription& description = formDescription_.controls[i];
        // A parent must be listed before its children; a name that is not found yet ends the
        // creation with an exception.
        TControl* parent = description.parent ? FindControl(description.parent) : this;
        if (!parent) throw Exception(std::string("No parent ") + description.parent + " in form " + name_ + ".");
        controls_.push_back(MakeControl(description.kind));
        TControl& control = *controls_.back();
        control.Create(*this, parent, description, kFirstControlId + i);
        // Alignment can give the control another size than described. Its own children come later
        // in the list, so the size it has now is recorded as the one they are laid out for.
        if (description.align != Align::None) {
            parent->Realign();
            control.layoutWidth_ = control.ClientWidth();
            control.layoutHeight_ = control.ClientHeight();
        }
        // The handler is captured by value and goes through Fire at the time of the event, so it
        // stops working once events_ is cleared. An event without a handler stays empty.
        auto bind = [this](TNotifyHandler handler, TNotifyEvent& event) {
            if (handler) event = [this, handler](TControl*) { Fire(handler); };
        };
        bind(description.onClick, control.OnClick);
        bind(description.onMouseEnter, control.OnMouseEnter);
        bind(description.onMouseLeave, control.OnMouseLeave);
        if (TTextHandler handler = description.onUrlClick)
            if (auto* rich = dynamic_cast<TRichView*>(&control))
                rich->OnURLClick = [this, handler](TControl*, const std::string& url) {
                    if (events_) handler(*events_, url);
                };
    }
    // As in the stored forms, graphic controls listed later lie above those listed earlier.
    for (const auto& control : controls_)
        if (control->IsGraphic())
            SetWindowPos(control->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateIcon();
    // An exception from the form's own start-up code is shown to the user and the form stays
    // usable; errors while building the controls above still reach the caller.
    try {
        Loaded();
        Fire(formDescription_.onCreate);
    } catch (const std::exception& error) {
        Application.ShowException(error);
    }
}

// Runs its body once, whether called directly or by the destructor. The flag is set first so that
// a nested call returns at once, and exceptions from the handler are swallowed because none may
// leave a destructor.
void TForm::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    try {
        if (Handle()) Fire(formDescription_.onDestroy);
    } catch (...) {
    }
    // The derived form may be gone already: what the window reports while it goes reaches
    // no handler.
    events_ = nullptr;
    // The windows go while the control objects still exist, since messages can arrive during
    // destruction. Only then are the controls freed, and with them what the plain pointers in
    // children_ refer to.
    DestroyHandle();
    controls_.clear();
    children_.clear();
    Application.RemoveForm(this);
}

void TForm::Fire(TNotifyHandler handler) {
    if (handler && events_) handler(*events_);
}

int TForm::ClientWidth() const {
    if (!Handle()) return width_;
    RECT client;
    GetClientRect(Handle(), &client);
    return MulDiv(client.right, 96, dpi_);
}

int TForm::ClientHeight() const {
    if (!Handle()) return height_;
    RECT client;
    GetClientRect(Handle(), &client);
    return MulDiv(client.bottom, 96, dpi_);
}

// The position is only recorded; an existing window is resized where it stands.
void TForm::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, formDescription_.minWidth);
    height = std::max(height, formDescription_.minHeight);
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (Handle())
        SetWindowPos(Handle(), nullptr, 0, 0, Scale(width), Scale(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Before the window is visible the state is only remembered, and Show applies it.
void TForm::SetWindowState(WindowState state) {
    state_ = state;
    if (Handle() && IsWindowVisible(Handle()))
        ShowWindow(Handle(), state == WindowState::Maximized ? SW_MAXIMIZE : SW_RESTORE);
}

// Measures at 96 dpi whatever the form's dpi, so the result is in the same units as control
// positions. The separate font leaves the handle of font_ alone.
int TForm::TextWidth(const std::string& text) {
    TFont measuring;
    measuring.Assign(FontDescription{font_.Name().c_str(), font_.Height(), font_.Style(), font_.FontColor()});
    TClientDC screen(nullptr);
    TSelection font(screen.Get(), measuring.Handle(96));
    SIZE size = {};
    const std::wstring wide = text::Widen(text);
    GetTextExtentPoint32W(screen.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

// Widens a dialog whose self-sizing labels outgrow it. With a client width of 300 and a label at
// 20 that is 300 wide, needed is 20 + 300 + 8 = 328 and grow is 28: a right-aligned button moves
// by 28, another button by 14, and an edit reaching the margin gets 28 wider.
void TForm::FitLabels() {
    if (formDescription_.border != BorderStyle::Dialog) return;
    const int client = ClientWidth();
    int needed = client;
    for (const auto& control : controls_) {
        const auto* label = dynamic_cast<const TLabel*>(control.get());
        if (label && label->AutoSize() && label->Visible() && label->Parent() == this)
            needed = std::max(needed, label->Left() + label->Width() + kDialogMargin);
    }
    RECT frame;
    GetWindowRect(Handle(), &frame);
    const RECT work = WorkArea(Handle());
    // What the screen has left beside the frame, in 96 dpi units. It is negative for a frame wider
    // than the work area, and then nothing grows.
    const int room = MulDiv((work.right - work.left) - (frame.right - frame.left), 96, dpi_);
    const int grow = std::min(needed - client, room);
    if (grow > 0) {
        // Centred buttons stay centred, right-aligned ones right-aligned; what reaches the right
        // margin (an edit, a progress bar, a fixed label) keeps reaching it.
        for (const auto& control : controls_) {
            if (control->Parent() != this) continue;
            const int right = control->Left() + control->Width();
            const auto* label = dynamic_cast<const TLabel*>(control.get());
            if (dynamic_cast<const TButton*>(control.get()))
                control->SetLeft(control->Left() + (right >= client - kDialogMargin - 1 ? grow : grow / 2));
            else if (!(label && label->AutoSize()) && right >= client - kDialogMargin - 1)
                control->SetWidth(control->Width() + grow);
        }
        SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left + Scale(grow), frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        width_ += grow;
    }
    // A text longer than the screen allows ends where the dialog does, with an ellipsis.
    const int limit = ClientWidth() - kDialogMargin;
    // The test against Left() keeps the new width positive; a label that starts beyond the limit
    // is left as it is.
    for (const auto& control : controls_)
        if (auto* label = dynamic_cast<TLabel*>(control.get());
            label && label->Parent() == this && label->Left() + label->Width() > limit && limit > label->Left())
            label->SetWidth(limit - label->Left());
}

// Rescales the controls but not the form's own window, which the caller must resize afterwards.
// dpi_ changes first because the controls scale by it.
void TForm::ApplyDpi(int dpi) {
    dpi_ = dpi;
    for (TControl* child : children_) child->UpdateScale();
    for (const auto& control : controls_)
        if (dynamic_cast<TLabel*>(control.get())) control->FontChanged();
    DpiChanged();
}

void TForm::FitWorkArea() {
    if (state_ == WindowState::Maximized) return;
    const RECT work = WorkArea(Handle());
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    RECT frame;
    GetWindowRect(Handle(), &frame);
    if (frame.right - frame.left <= workWidth && frame.bottom - frame.top <= workHeight) return;
    if (formDescription_.border == BorderStyle::Sizeable) {
        // The window can be made larger again; the smallest size it allows still holds.
        const int width = std::min<int>(frame.right - frame.left, workWidth);
        const int height = std::min<int>(frame.bottom - frame.top, workHeight);
        width_ = std::max(MulDiv(width, 96, dpi_), formDescription_.minWidth);
        height_ = std::max(MulDiv(height, 96, dpi_), formDescription_.minHeight);
        SetWindowPos(Handle(), nullptr, 0, 0, Scale(width_), Scale(height_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A dialog has no smaller layout: the whole of it is drawn at a smaller scale.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE));
    // Read before ApplyDpi, because the conversion to 96 dpi units divides by the dpi the window
    // has now.
    const int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    int dpi = dpi_;
    RECT fitted{};
    // Steps down by about 2%, at least 1, until the frame fits or kSmallestDpi is reached. Leaving
    // the frame aside, a client height of 1000 in a work area of 900 goes from 96 to 94, then by
    // ones to 86, where it is 896 pixels. The frame is added anew each time, as it does not shrink
    // with the dpi.
    do {
        dpi -= std::max(1, dpi / 48);
        fitted = {0, 0, MulDiv(clientWidth, dpi, 96), MulDiv(clientHeight, dpi, 96)};
        AdjustWindowRectEx(&fitted, style, FALSE, exStyle);
    } while (dpi > kSmallestDpi && (fitted.right - fitted.left > workWidth || fitted.bottom - fitted.top > workHeight));
    ApplyDpi(dpi);
    SetWindowPos(Handle(), nullptr, 0, 0, fitted.right - fitted.left, fitted.bottom - fitted.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Centred in the work area; a window larger than it shows its top-left corner.
void TForm::ApplyPosition() {
    if (formDescription_.position != Position::ScreenCenter) return;
    RECT frame;
    GetWindowRect(Handle(), &frame);
    const RECT work = WorkArea(Handle());
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int x = std::max<int>(work.left, work.left + (work.right - work.left - width) / 2);
    const int y = std::max<int>(work.top, work.top + (work.bottom - work.top - height) / 2);
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    // Only the first showing fits and places the window; later ones keep what the user made of it.
    // The order matters: widening for labels can make the dialog too large, and centring needs the
    // final size.
    if (!shownOnce_) {
        shownOnce_ = true;
        FitLabels();
        FitWorkArea();
        ApplyPosition();
    }
    Fire(formDescription_.onShow);
    ShowWindow(Handle(), state_ == WindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    visible_ = true;
    SetForegroundWindow(Handle());
    UpdateWindow(Handle());
}

void TForm::Hide() {
    if (Handle()) ShowWindow(Handle(), SW_HIDE);
    visible_ = false;
}

int TForm::ShowModal() {
    // Only windows that were enabled are noted, so that one disabled before, by an outer modal
    // form for instance, stays disabled afterwards.
    std::vector<HWND> disabled;
    for (HWND window : Application.TopLevelWindows())
        if (window != Handle() && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            disabled.push_back(window);
        }
    // Set before Show because an onShow handler may already call Close; the result then stands and
    // the loop is never entered.
    modal_ = true;
    modalResult_ = mrNone;
    Show();
    // Also ends when HandleOneMessage returns false; the result is then still mrNone.
    while (modalResult_ == mrNone && Application.HandleOneMessage(true)) {
    }
    // The other windows are enabled before this one hides, since Windows cannot activate a
    // disabled window and would turn to another program's.
    for (HWND window : disabled) EnableWindow(window, TRUE);
    Hide();
    modal_ = false;
    if (owner_ && owner_->Handle()) SetActiveWindow(owner_->Handle());
    return modalResult_;
}

void TForm::Close() {
    // A modal form is not hidden here: setting the result ends the loop in ShowModal, which does
    // the rest. A result already chosen is kept.
    if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    Hide();
    if (Application.MainForm() == this) Application.Terminate();
}

void TForm::UpdateIcon() {
    if (!Handle()) return;
    HICON icon = Application.Icon();
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// Only the first matching button counts; if it is hidden or disabled, the key does nothing.
void TForm::PressDefault(bool cancel) {
    for (const auto& control : controls_) {
        auto* button = dynamic_cast<TButton*>(control.get());
        if (!button || !(cancel ? button->IsCancel() : button->IsDefault())) continue;
        if (IsWindowVisible(button->Handle()) && IsWindowEnabled(button->Handle())) button->Click();
        return;
    }
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (dialogKeyboard_) return Activate(wParam, lParam);
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(Handle(), &client);
        FillSolid(reinterpret_cast<HDC>(wParam), client, ToColorRef(BackColor()));
        return 1;
    }
    case WM_SIZE:
        // The window gets its first WM_SIZE while it is being created, before there are controls
        // to place.
        if (!controls_.empty()) Realign();
        Fire(formDescription_.onResize);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The system's own minimum stays where it is the larger one.
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, Scale(formDescription_.minWidth));
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, Scale(formDescription_.minHeight));
        return 0;
    }
    case WM_DPICHANGED: {
        // The new dpi must be in place before the final SetWindowPos: the WM_SIZE it causes
        // converts the client area with it.
        dpi_ = HIWORD(wParam);
        auto* suggested = reinterpret_cast<RECT*>(lParam);
        for (TControl* child : children_) child->UpdateScale();
        for (const auto& control : controls_)
            if (dynamic_cast<TLabel*>(control.get())) control->FontChanged();
        DpiChanged();
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case DM_GETDEFID:
        if (dialogKeyboard_) {
            // IsDialogMessage asks this for Enter; a focused push button is the default meanwhile.
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus) && IsPushButton(focus))
                return MAKELONG(GetDlgCtrlID(focus), DC_HASDEFID);
        }
        for (const auto& control : controls_) {
            auto* button = dynamic_cast<TButton*>(control.get());
            if (button && button->IsDefault() && IsWindowVisible(button->Handle()))
                return MAKELONG(GetDlgCtrlID(button->Handle()), DC_HASDEFID);
        }
        // Zero tells IsDialogMessage that there is no default button; it then sends IDOK for
        // Enter, which WM_COMMAND handles below.
        return 0;
    case WM_COMMAND:
        // Commands that come from none of the form's controls, such as those IsDialogMessage sends
        // for Enter and Esc. Those from a control go on to the base class.
        if (!ControlOf(reinterpret_cast<HWND>(lParam))) {
            if (LOWORD(wParam) == IDCANCEL) PressDefault(true);
            if (LOWORD(wParam) == IDOK) PressDefault(false);
            return 0;
        }
        break;
    }
    return TControl::HandleMessage(message, wParam, lParam);
}

// An ordinary window's default activation puts the focus on the frame itself.
LRESULT TForm::Activate(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // A focus outside the form is ignored, so the last control noted remains.
        if (focus && IsChild(Handle(), focus)) savedFocus_ = focus;
        return TControl::HandleMessage(WM_ACTIVATE, wParam, lParam);
    }
    LRESULT result = TControl::HandleMessage(WM_ACTIVATE, wParam, lParam);
    // The remembered control may have been destroyed, disabled or hidden meanwhile; the first tab
    // stop then takes its place, as it does on the first activation.
    HWND target = savedFocus_ && IsChild(Handle(), savedFocus_) && IsWindowEnabled(savedFocus_) &&
                          IsWindowVisible(savedFocus_)
                      ? savedFocus_
                      : GetNextDlgTabItem(Handle(), nullptr, FALSE);
    // No focus is set while the window is minimized, which a nonzero HIWORD tells.
    if (target && !HIWORD(wParam)) SetFocus(target);
    return result;
}

}  // namespace ui
