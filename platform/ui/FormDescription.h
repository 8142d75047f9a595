// The stored description of a form: plain constant data (kept in forms/) from which the
// windowing layer builds the window and its controls. Positions are pixels at 96 dpi.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Exceptions.h"

namespace ui {

// The handlers that a stored form names. Each form's description (forms/*Form.h) declares an
// interface derived from this one, a pure virtual member function per handler; the form's
// class implements it, and the form's table names the members themselves (On<&...>), so a
// misspelt or missing handler fails to compile.
class TFormEvents {
public:
    virtual ~TFormEvents() = default;
};

using TNotifyHandler = void (*)(TFormEvents& events);
using TTextHandler = void (*)(TFormEvents& events, const std::string& text);

namespace detail {

template <class Events>
Events& EventsOf(TFormEvents& events) {
    auto* typed = dynamic_cast<Events*>(&events);
    if (!typed) throw Exception("The form does not implement the handlers of its stored form.");
    return *typed;
}

template <auto Method>
struct Handler;
template <class Events, void (Events::*Method)()>
struct Handler<Method> {
    static void Call(TFormEvents& events) { (EventsOf<Events>(events).*Method)(); }
};
template <class Events, void (Events::*Method)(const std::string&)>
struct Handler<Method> {
    static void Call(TFormEvents& events, const std::string& text) { (EventsOf<Events>(events).*Method)(text); }
};

}  // namespace detail

// A handler for a table: On<&TSomeFormEvents::btnOKClick>.
template <auto Method>
constexpr auto On = &detail::Handler<Method>::Call;

// 0x00BBGGRR, or a system colour (high bit set, low byte the system colour index).
using Color = uint32_t;
constexpr Color clDefault = 0x20000000;  // take the parent's
constexpr Color clBtnFace = 0x8000000F;
constexpr Color clWindow = 0x80000005;
constexpr Color clWindowText = 0x80000008;
constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color clSilver = 0xC0C0C0;
constexpr Color clNavy = 0x800000;
constexpr Color clMaroon = 0x000080;
constexpr Color clRed = 0x0000FF;

enum class ControlKind : uint8_t {
    Panel, Label, GlyphButton, Button, Image, Shape, Bevel, Edit, ListView, ProgressBar,
    RichText,  // read-only rich-text view
    Host,      // an empty area in which code places a component of its own
};
enum class Align : uint8_t { None, Top, Bottom, Client };
enum Anchor : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr uint8_t akLeftTop = akLeft | akTop;
constexpr uint8_t akRightBottom = akRight | akBottom;
enum class Cursor : uint8_t { Default, Hand };
enum class BevelKind : uint8_t { None, Raised, Lowered, Space };
enum class TextAlign : uint8_t { Left, Right, Center };
enum class ButtonKind : uint8_t { Custom, Ok, Cancel, Help };  // glyph buttons' stock pictures

enum FontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

struct FontDescription {
    const char* name = nullptr;  // nullptr: the parent's font
    int height = 0;              // negative: character height in pixels at 96 dpi
    uint8_t style = 0;
    Color color = clDefault;
};

enum ControlOption : uint32_t {
    optHidden = 1u << 0,
    optTransparent = 1u << 1,  // labels: the controls below show through
    optAutoSize = 1u << 2,     // labels and images size themselves to their content
    optStretch = 1u << 3,      // images
    optCenter = 1u << 4,       // images
    optReadOnly = 1u << 5,     // edits, rich text, list views
    optVScroll = 1u << 6,
    optDefault = 1u << 7,      // buttons: Enter presses it
    optCancel = 1u << 8,       // buttons: Esc presses it
    optPlainText = 1u << 9,    // rich text: loads files as plain text
};

struct ColumnDescription {
    const char* caption;
    int width;
};

struct ControlDescription {
    ControlKind kind;
    const char* name;
    const char* parent = nullptr;  // nullptr: the form
    int left = 0, top = 0, width = 0, height = 0;
    const char* caption = nullptr;
    Align align = Align::None;
    uint8_t anchors = akLeftTop;
    FontDescription font = {};
    Color color = clDefault;  // background (panels, labels, edits) or brush (shapes)
    uint32_t options = 0;
    Cursor cursor = Cursor::Default;
    const char* picture = nullptr;  // resource name of a bitmap (or a JPEG in RCDATA)
    BevelKind bevel = BevelKind::Raised;  // panels' outer bevel; bevels' look
    TextAlign textAlign = TextAlign::Left;
    ButtonKind buttonKind = ButtonKind::Custom;
    int modalResult = 0;     // buttons: closing a modal form with this result
    int maxLength = 0;       // edits
    char passwordChar = 0;   // edits
    Color penColor = clDefault;  // shapes; clDefault: no pen
    const ColumnDescription* columns = nullptr;  // list views
    int columnCount = 0;
    TNotifyHandler onClick = nullptr;
    TNotifyHandler onMouseEnter = nullptr;
    TNotifyHandler onMouseLeave = nullptr;
    TTextHandler onUrlClick = nullptr;  // rich text: a click on a web address
};

enum class BorderStyle : uint8_t { Sizeable, Dialog };
enum class Position : uint8_t { Designed, ScreenCenter };

struct FormDescription {
    const char* name;
    const char* caption;
    int width, height;         // outer size, or client size when clientSize is set
    bool clientSize = false;
    int minWidth = 0, minHeight = 0;  // outer size
    BorderStyle border = BorderStyle::Sizeable;
    Position position = Position::ScreenCenter;
    FontDescription font = {"Tahoma", -11, 0, clWindowText};
    Color color = clBtnFace;
    const ControlDescription* controls = nullptr;
    int controlCount = 0;
    TNotifyHandler onCreate = nullptr;
    TNotifyHandler onDestroy = nullptr;
    TNotifyHandler onResize = nullptr;
    TNotifyHandler onShow = nullptr;
};

template <int N>
constexpr int CountOf(const ControlDescription (&)[N]) { return N; }

}  // namespace ui
