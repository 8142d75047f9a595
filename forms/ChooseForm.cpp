// The stored form of the name-clash dialog: controls, places at 96 dpi, captions, fonts,
// colours and the handlers it names. Tab order is the order of the list.
#include "forms/ChooseForm.h"

using namespace ui;

namespace {

// The three buttons are 105 wide and start 112 apart, leaving gaps of 7; the row runs from 66 to
// 395, so the 461 wide form has 66 free on either side. Moving or widening one means shifting the
// others to keep it centred. No button sets a modalResult, so what a click decides is left to the
// handlers, which are bound by member pointer: renaming one in TChooseFormEvents without changing
// it here stops the build.
constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Image, .name = "Image1", .left = 8, .top = 8, .width = 51, .height = 64,
     .options = optAutoSize, .picture = "CHOOSE_IMAGE"},
    {.kind = ControlKind::Bevel, .name = "Bevel1", .left = 8, .top = 8, .width = 51, .height = 65,
     .bevel = BevelKind::Lowered},
    {.kind = ControlKind::Label, .name = "Label1", .left = 72, .top = 16, .caption = "The document or file:",
     .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "lblName", .left = 80, .top = 32, .caption = "lblName",
     .font = {.style = fsBold}, .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "Label2", .left = 72, .top = 48,
     .caption = "already exists in the destination directory:", .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "lblDir", .left = 80, .top = 64, .caption = "lblName",
     .font = {.style = fsBold}, .options = optAutoSize},
    {.kind = ControlKind::Label, .name = "Label3", .left = 16, .top = 88, .caption = "What would you like to do?",
     .options = optAutoSize},
    {.kind = ControlKind::Button, .name = "btnRename", .left = 66, .top = 120, .width = 105, .height = 23,
     .caption = "Rename File", .onClick = On<&TChooseFormEvents::btnRenameClick>},
    {.kind = ControlKind::Button, .name = "btnOverwrite", .left = 178, .top = 120, .width = 105, .height = 23,
     .caption = "Overwrite File", .onClick = On<&TChooseFormEvents::btnOverwriteClick>},
    {.kind = ControlKind::Button, .name = "btnCancel", .left = 290, .top = 120, .width = 105, .height = 23,
     .caption = "Cancel", .onClick = On<&TChooseFormEvents::btnCancelClick>},
};

}  // namespace

// The extern declaration in the included header gives this const external linkage; without it
// other files could not link to it. The count is taken from the array, so a control added there
// needs no change here.
const FormDescription ChooseFormDescription = {
    .name = "ChooseForm", .caption = "Warning", .width = 461, .height = 152, .clientSize = true,
    .border = BorderStyle::Dialog, .position = Position::ScreenCenter,
    .font = {"Tahoma", -11, 0, clWindowText}, .color = clBtnFace,
    .controls = kControls, .controlCount = CountOf(kControls),
    .onCreate = On<&TChooseFormEvents::FormCreate>,
};
