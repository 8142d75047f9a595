// The stored form of the per-file password dialog: controls, places at 96 dpi, captions, fonts,
// colours and the handlers it names. Tab order is the order of the list.
#include "forms/PasswordForm.h"

using namespace ui;

namespace {

// Bevel1 starts one pixel outside Image1 and is two larger each way, 52 against 50, so it frames
// the picture; move or resize them together. The text rows step by 16 pixels, from 8 to 72.
// lblFName has a fixed width instead of optAutoSize, so a long file name cannot widen it past 64 +
// 449 = 513. Enter presses btnOK and Escape btnSkip, and neither stores a modalResult, so the
// outcome rests with their handlers.
constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Image, .name = "Image1", .left = 8, .top = 8, .width = 50, .height = 50,
     .options = optAutoSize, .picture = "PASSWORD_IMAGE"},
    {.kind = ControlKind::Bevel, .name = "Bevel1", .left = 7, .top = 7, .width = 52, .height = 52,
     .bevel = BevelKind::Lowered},
    {.kind = ControlKind::Label, .name = "Label1", .left = 64, .top = 8, .caption = "WARNING:",
     .font = {.style = fsBold, .color = clMaroon}, .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "Label2", .left = 64, .top = 24,
     .caption = "The file that should be extracted to this location:", .font = {.color = clNavy},
     .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "lblFName", .left = 64, .top = 40, .width = 449, .height = 13,
     .caption = "", .font = {.style = fsBold}},
    {.kind = ControlKind::Label, .name = "Label3", .left = 64, .top = 56,
     .caption = "is password-protected. Please enter the correct password required to extract this file:",
     .font = {.color = clNavy}, .options = optAutoSize},
    {.kind = ControlKind::Edit, .name = "editPass", .left = 64, .top = 72, .width = 449, .height = 21,
     .caption = "", .color = clWindow, .maxLength = 255, .passwordChar = '*'},
    {.kind = ControlKind::GlyphButton, .name = "btnOK", .left = 167, .top = 101, .width = 91, .height = 25,
     .caption = "OK", .options = optDefault, .picture = "PASS_GLYPH_OK",
     .onClick = On<&TPasswordFormEvents::btnOKClick>},
    {.kind = ControlKind::GlyphButton, .name = "btnSkip", .left = 263, .top = 101, .width = 91, .height = 25,
     .caption = "&Skip File", .options = optCancel, .picture = "PASS_GLYPH_SKIP",
     .onClick = On<&TPasswordFormEvents::btnSkipClick>},
};

}  // namespace

// With clientSize set, 521 by 132 is the area inside the frame. The buttons run from 167 to 263 +
// 91 = 354, which leaves 167 on either side. No control here has anchors, so a change of width
// needs new places for the buttons and new widths for lblFName and editPass.
const FormDescription PasswordFormDescription = {
    .name = "PasswordForm", .caption = "Password Protection", .width = 521, .height = 132, .clientSize = true,
    .border = BorderStyle::Dialog, .position = Position::ScreenCenter,
    .font = {"MS Sans Serif", -11, 0, clWindowText}, .color = clBtnFace,
    .controls = kControls, .controlCount = CountOf(kControls),
};
