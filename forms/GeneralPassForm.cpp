// The stored form of the package password dialog: controls, places at 96 dpi, captions, fonts,
// colours and the handlers it names. Tab order is the order of the list.
#include "forms/GeneralPassForm.h"

using namespace ui;

namespace {

// Label2 and Label3 are one sentence split over two lines, 14 apart, so a change of wording has to
// fit both. The bevel starts one unit before the image and is 2 larger each way, which leaves a
// frame of 1 around it. The edit field ends at 64 + 449 = 513, 8 short of the form's width. The OK
// button carries the default option and btnSkip the cancel option; neither has a modalResult, so
// both clicks end in the handlers.
constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Image, .name = "Image1", .left = 8, .top = 8, .width = 50, .height = 50,
     .options = optAutoSize, .picture = "PASSWORD_IMAGE"},
    {.kind = ControlKind::Bevel, .name = "Bevel1", .left = 7, .top = 7, .width = 52, .height = 52,
     .bevel = BevelKind::Lowered},
    {.kind = ControlKind::Label, .name = "Label1", .left = 64, .top = 8, .caption = "WARNING:",
     .font = {.style = fsBold, .color = clMaroon}, .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "Label2", .left = 64, .top = 24,
     .caption = "This file is protected with a password. To contine the extraction, the correct password must be",
     .font = {.color = clNavy}, .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "Label3", .left = 64, .top = 38,
     .caption = "entered in the field below. Please enter the correct password in order to continue extraction:",
     .font = {.color = clNavy}, .options = optAutoSize},
    {.kind = ControlKind::Edit, .name = "editPass", .left = 64, .top = 56, .width = 449, .height = 21,
     .caption = "", .color = clWindow, .maxLength = 255, .passwordChar = '*'},
    {.kind = ControlKind::GlyphButton, .name = "btnOK", .left = 148, .top = 85, .width = 91, .height = 25,
     .caption = "OK", .options = optDefault, .picture = "PASS_GLYPH_OK",
     .onClick = On<&TGeneralPassFormEvents::btnOKClick>},
    {.kind = ControlKind::GlyphButton, .name = "btnSkip", .left = 244, .top = 85, .width = 130, .height = 25,
     .caption = "&Cancel Extraction", .options = optCancel, .picture = "PASS_GLYPH_CANCEL",
     .onClick = On<&TGeneralPassFormEvents::btnSkipClick>},
};

}  // namespace

// Height 118 leaves 8 below the buttons, which end at 85 + 25 = 110; a taller row needs a taller
// form. No onCreate is named, so TGeneralPassFormEvents has just the two click handlers to
// implement.
const FormDescription GeneralPassFormDescription = {
    .name = "GeneralPassForm", .caption = "Password Protection", .width = 521, .height = 118, .clientSize = true,
    .border = BorderStyle::Dialog, .position = Position::ScreenCenter,
    .font = {"MS Sans Serif", -11, 0, clWindowText}, .color = clBtnFace,
    .controls = kControls, .controlCount = CountOf(kControls),
};
