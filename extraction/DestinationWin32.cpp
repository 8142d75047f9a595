#include "extraction/Destination.h"

#include "forms/DestinationForm.h"

namespace {
constexpr int kTreeId = 100;
}

TDestinationForm::TDestinationForm(ui::TForm* owner) : ui::TForm(DestinationFormDescription, owner) {
    Create();
    auto& host = Control<ui::THost>("Destination");
    RECT area;
    GetClientRect(host.Handle(), &area);
    destination_ = std::make_unique<TShellTree>(host.Handle(), kTreeId, 0, 0, area.right, area.bottom);
    SendMessageW(destination_->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(host.Font().Handle(Dpi())), FALSE);
    host.OnResized = [this](int width, int height) { destination_->SetBounds(0, 0, width, height); };
    destination_->OnChange = [this] { UpdateOk(); };
    UpdateOk();
    UseDialogKeyboard();
}

// The font of the former scale is gone with it.
void TDestinationForm::DpiChanged() {
    auto& host = Control<ui::THost>("Destination");
    SendMessageW(destination_->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(host.Font().Handle(Dpi())), TRUE);
}

// The tree goes before the form's window, whose child it is.
TDestinationForm::~TDestinationForm() { destination_.reset(); }

// Without a folder of the file system the run would have an empty path and write every file
// to the root of the current drive: OK waits for a real folder.
void TDestinationForm::UpdateOk() {
    Control<ui::TButton>("Button1").SetEnabled(!destination_->Path().empty());
}
