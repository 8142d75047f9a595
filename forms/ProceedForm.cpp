// The stored form of the progress dialog: controls, places at 96 dpi, captions, fonts,
// colours and the names of the handlers its code binds. Tab order is the order of the list.
#include "forms/ProceedForm.h"

using namespace ui;

namespace {

constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Label, .name = "Label1", .left = 8, .top = 8,
     .caption = "Please wait while the files are extracted...", .font = {.style = fsBold}, .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "Label2", .left = 8, .top = 32, .caption = "Now processing:",
     .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "lblNow", .left = 8, .top = 48, .width = 465, .height = 13,
     .caption = "Untitled.doc", .font = {.style = fsItalic}},
    {.kind = ControlKind::ProgressBar, .name = "Current", .left = 8, .top = 64, .width = 457, .height = 25},
    {.kind = ControlKind::Label, .name = "Label4", .left = 8, .top = 104, .caption = "Overall progress:",
     .options = optAutoSize},
    {.kind = ControlKind::ProgressBar, .name = "Overall", .left = 8, .top = 120, .width = 457, .height = 25},
    // Beside the heading, so that the dialog keeps its size.
    {.kind = ControlKind::Button, .name = "btnCancel", .left = 390, .top = 8, .width = 75, .height = 23,
     .caption = "Cancel", .options = optCancel, .onClick = "btnCancelClick"},
};

}  // namespace

const FormDescription ProceedFormDescription = {
    .name = "ProceedForm", .caption = "Operation In Progress", .width = 473, .height = 152, .clientSize = true,
    .border = BorderStyle::Dialog, .position = Position::ScreenCenter,
    .font = {"Tahoma", -11, 0, clWindowText}, .color = clBtnFace,
    .controls = kControls, .controlCount = CountOf(kControls),
};
