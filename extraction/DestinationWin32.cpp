#include "extraction/Destination.h"

#include "forms/DestinationForm.h"
#include "paths/Dirs.h"
#include "platform/Os.h"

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
    destination_->OnChange = [this] {
        UpdateOk();
        ShowTarget();
    };
    UpdateOk();
    UseDialogKeyboard();
}

void TDestinationForm::Propose(const std::string& folder) {
    proposed_ = folder;
    std::string standing = folder;
    while (!standing.empty() && !os::DirectoryExists(standing)) {
        const size_t cut = standing.find_last_of('\\');
        standing.resize(cut == std::string::npos ? 0 : cut);
        if (!standing.empty() && standing.back() == ':') standing += '\\';
    }
    if (!standing.empty() && destination_->Select(standing)) opened_ = destination_->Path();
    ShowTarget();
}

std::string TDestinationForm::ChosenFolder() const {
    const std::string selected = destination_->Path();
    if (proposed_.empty() || selected.empty()) return selected;
    if (!opened_.empty() && os::SameFileName(StripTrailingBackslash(selected), StripTrailingBackslash(opened_)))
        return proposed_;
    const std::string own = FilePart(StripTrailingBackslash(proposed_));
    if (own.empty() || os::SameFileName(FilePart(StripTrailingBackslash(selected)), own)) return selected;
    return StripTrailingBackslash(selected) + "\\" + own;
}

void TDestinationForm::ShowTarget() {
    if (proposed_.empty()) return;
    auto& label = Control<ui::TLabel>("Label1");
    const std::string target = ChosenFolder();
    label.SetCaption(target.empty() ? "Choose destination folder:" : "Choose destination folder: " + target);
    // A long path ends with an ellipsis at the dialog's edge rather than past it.
    const int room = ClientWidth() - 2 * label.Left();
    if (label.Width() > room) label.SetWidth(room);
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
