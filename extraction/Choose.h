// The name-clash dialog: asks what to do with a file that is already at the destination.
// The run fills lblName and lblDir, shows it modally and reads Choice. Windows only.
#pragma once
#include <cstdint>

#include "forms/ChooseForm.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TChooseForm : public ui::TForm, public TChooseFormEvents {
public:
    enum : uint8_t { ChoiceRename = 0, ChoiceOverwrite = 1, ChoiceCancel = 2 };

    explicit TChooseForm(ui::TForm* owner);

    uint8_t Choice = ChoiceCancel;  // stays Cancel when the dialog is closed any other way

    ui::TLabel& lblName() const { return Control<ui::TLabel>("lblName"); }
    ui::TLabel& lblDir() const { return Control<ui::TLabel>("lblDir"); }

private:
    void FormCreate() override { Choice = ChoiceCancel; }
    void btnRenameClick() override { Choose(ChoiceRename); }
    void btnOverwriteClick() override { Choose(ChoiceOverwrite); }
    void btnCancelClick() override { Choose(ChoiceCancel); }
    void Choose(uint8_t choice);
};
