// The stored form of the destination dialog: controls, places at 96 dpi, captions, fonts
// and colours. Tab order is the order of the list.
// `Destination`, the folder tree, is placed by the dialog's code inside its host area.
#include "forms/DestinationForm.h"

using namespace ui;

namespace {

constexpr ColumnDescription kContentsColumns[] = {{"Filename", 300}, {"Destination", 200}};

constexpr ControlDescription kControls[] = {
    {.kind = ControlKind::Label, .name = "Label1", .left = 8, .top = 8, .caption = "Choose destination folder:",
     .options = optAutoSize},
    {.kind = ControlKind::Host, .name = "Destination", .left = 8, .top = 24, .width = 505, .height = 193},
    {.kind = ControlKind::Label, .name = "Label2", .left = 8, .top = 224, .caption = "Archive contents:",
     .options = optAutoSize},
    {.kind = ControlKind::ListView, .name = "Contents", .left = 8, .top = 240, .width = 505, .height = 129,
     .color = clWindow, .options = optReadOnly, .columns = kContentsColumns, .columnCount = 2},
    {.kind = ControlKind::Button, .name = "Button1", .left = 184, .top = 376, .width = 75, .height = 23,
     .caption = "OK", .modalResult = 1},
    {.kind = ControlKind::Button, .name = "Button2", .left = 264, .top = 376, .width = 75, .height = 23,
     .caption = "Cancel", .modalResult = 2},
};

}  // namespace

const FormDescription DestinationFormDescription = {
    .name = "DestinationForm", .caption = "Choose Destination Folder", .width = 522, .height = 405,
    .clientSize = true, .border = BorderStyle::Dialog, .position = Position::ScreenCenter,
    .font = {"Tahoma", -11, 0, clWindowText}, .color = clBtnFace,
    .controls = kControls, .controlCount = CountOf(kControls),
};
