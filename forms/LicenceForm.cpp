// The stored form of the licence dialog: controls, places at 96 dpi, captions, fonts and
// colours, in the look of the destination dialog that follows it. Tab order is the order of
// the list: the licence first, so that the keys scroll it.
#include "forms/LicenceForm.h"

using namespace ui;

namespace {

constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Label, .name = "Label1", .left = 8, .top = 8,
     .caption = "Please read the licence agreement. To extract the files, you must accept it:",
     .options = optAutoSize},
    {.kind = ControlKind::RichText, .name = "Licence", .left = 8, .top = 24, .width = 505, .height = 345,
     .color = clWindow, .options = optReadOnly | optVScroll},
    {.kind = ControlKind::Button, .name = "btnAgree", .left = 184, .top = 376, .width = 75, .height = 23,
     .caption = "I Agree", .options = optDefault, .modalResult = 1},
    {.kind = ControlKind::Button, .name = "btnCancel", .left = 264, .top = 376, .width = 75, .height = 23,
     .caption = "Cancel", .options = optCancel, .modalResult = 2},
};

}  // namespace

const FormDescription LicenceFormDescription = {
    .name = "LicenceForm", .caption = "Licence Agreement", .width = 522, .height = 405, .clientSize = true,
    .border = BorderStyle::Dialog, .position = Position::ScreenCenter,
    .font = {"Tahoma", -11, 0, clWindowText}, .color = clBtnFace,
    .controls = kControls, .controlCount = CountOf(kControls),
};
