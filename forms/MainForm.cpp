// The main window as stored: controls, places at 96 dpi, captions, fonts, colours and the
// handlers it names.
#include "forms/MainForm.h"

using namespace ui;

namespace {

// Heights are negative in the Windows manner, so they give the character height in pixels without
// the internal leading. At 96 dpi a height of -19 comes to 19 * 72 / 96, about 14 points. This one
// is for titlePanel, whose row is 41 pixels high, so a larger font needs a higher panel.
constexpr FontDescription kTitleFont = {"Tahoma", -19, fsBold, clBlack};
// For Label1, about 10 points. That label sizes itself to its caption and starts at the left of
// Panel1, so a larger font or a longer caption makes it reach further towards the right-anchored
// buttons.
constexpr FontDescription kSiteLinkFont = {"Tahoma", -13, fsBold, clNavy};
// For InfoLabel, about 8 points. Its box is fixed at 13 pixels high and does not grow with the
// font.
constexpr FontDescription kBrandFont = {"Tahoma", -11, 0, clNavy};

// Listed parents first; top-aligned controls stack downwards in list order, bottom-aligned
// ones upwards (the first at the very bottom); graphic controls listed later lie on top.
constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Panel, .name = "titlePanel", .height = 41, .caption = "Title", .align = Align::Top,
     .font = kTitleFont},
    {.kind = ControlKind::Bevel, .name = "Bevel1", .height = 2, .align = Align::Top, .bevel = BevelKind::Lowered},
    {.kind = ControlKind::Panel, .name = "Panel1", .height = 43, .align = Align::Bottom},
    {.kind = ControlKind::GlyphButton, .name = "btnHelp", .parent = "Panel1", .left = 312, .top = 2, .width = 75,
     .height = 25, .caption = "&Help", .anchors = akRightBottom, .options = optHidden,
     .buttonKind = ButtonKind::Help},
    {.kind = ControlKind::GlyphButton, .name = "btnExtract", .parent = "Panel1", .left = 392, .top = 2,
     .width = 111, .height = 25, .caption = "Extract", .anchors = akRightBottom, .options = optDefault,
     .buttonKind = ButtonKind::Ok, .onClick = On<&TMainFormEvents::btnExtractClick>},
    {.kind = ControlKind::GlyphButton, .name = "btnClose", .parent = "Panel1", .left = 508, .top = 2, .width = 75,
     .height = 25, .caption = "Close", .anchors = akRightBottom, .options = optCancel,
     .buttonKind = ButtonKind::Cancel, .onClick = On<&TMainFormEvents::btnCloseClick>},
    {.kind = ControlKind::Label, .name = "Label1", .parent = "Panel1", .left = 10, .top = 13, .caption = "Sitename",
     .font = kSiteLinkFont, .options = optTransparent | optAutoSize, .cursor = Cursor::Hand,
     .onClick = On<&TMainFormEvents::Label1Click>,
     .onMouseEnter = On<&TMainFormEvents::Label1MouseEnter>, .onMouseLeave = On<&TMainFormEvents::Label1MouseLeave>},
    {.kind = ControlKind::Label, .name = "InfoLabel", .parent = "Panel1", .left = 344, .top = 28, .width = 238,
     .height = 13, .caption = "This file was branded with Trovesmith", .anchors = akRightBottom,
     .font = kBrandFont, .options = optTransparent, .cursor = Cursor::Hand, .textAlign = TextAlign::Right,
     .onClick = On<&TMainFormEvents::InfoLabelClick>,
     .onMouseEnter = On<&TMainFormEvents::InfoLabelMouseEnter>,
     .onMouseLeave = On<&TMainFormEvents::InfoLabelMouseLeave>},
    {.kind = ControlKind::Panel, .name = "Panel2", .height = 50, .align = Align::Bottom, .color = clWhite,
     .bevel = BevelKind::Space},
    {.kind = ControlKind::Shape, .name = "Shape1", .parent = "Panel2", .align = Align::Client, .color = clSilver,
     .cursor = Cursor::Hand},
    {.kind = ControlKind::Image, .name = "Image", .parent = "Panel2", .align = Align::Client,
     .options = optAutoSize | optCenter, .cursor = Cursor::Hand, .picture = "BANNER",
     .onClick = On<&TMainFormEvents::ImageClick>},
    {.kind = ControlKind::Image, .name = "Image1", .parent = "Panel2", .align = Align::Client,
     .options = optStretch, .cursor = Cursor::Hand, .onClick = On<&TMainFormEvents::ImageClick>},
    {.kind = ControlKind::Host, .name = "HTML", .align = Align::Client, .color = clWhite},
    {.kind = ControlKind::RichText, .name = "RTF", .align = Align::Client,
     .options = optHidden | optReadOnly | optVScroll, .onUrlClick = On<&TMainFormEvents::RTFURLClick>},
};

}  // namespace

// The four aligned rows take 41 + 2 + 43 + 50 = 136 pixels, so at the minimum height of 300 at
// most 164 remain for HTML and RTF. Those two fill the same space, and RTF starts hidden so that
// only one shows. Narrowing the window from 604 to 500 moves the right-anchored controls 104 to
// the left, btnExtract from 392 to 288, while Label1 stays at 10. kControls has static storage, so
// the pointer to it stays valid, and CountOf keeps the count in step with the list.
const FormDescription MainFormDescription = {
    .name = "MainForm",
    .caption = "Trovesmith",
    .width = 604,
    .height = 669,
    .minWidth = 500,
    .minHeight = 300,
    .controls = kControls,
    .controlCount = CountOf(kControls),
    .onCreate = On<&TMainFormEvents::FormCreate>,
    .onDestroy = On<&TMainFormEvents::FormDestroy>,
    .onResize = On<&TMainFormEvents::FormResize>,
    .onShow = On<&TMainFormEvents::FormShow>,
};
