#include "extraction/Choose.h"

#include "forms/ChooseForm.h"
#include "platform/picture/JpegBitmap.h"
#include "platform/ui/DialogKeyboard.h"

TChooseForm::TChooseForm(ui::TForm* owner) : ui::TForm(ChooseFormDescription, owner) {
    // The dialog's picture is a JPEG; only programs that show this dialog carry the decoder.
    ui::SetPictureDecoder(DecodeJpegBitmap);
    Bind("FormCreate", [this](ui::TControl*) { Choice = ChoiceCancel; });
    Bind("btnRenameClick", [this](ui::TControl*) { Choose(ChoiceRename); });
    Bind("btnOverwriteClick", [this](ui::TControl*) { Choose(ChoiceOverwrite); });
    Bind("btnCancelClick", [this](ui::TControl*) { Choose(ChoiceCancel); });
    Create();
    ui::UseDialogKeyboard(Handle());
}

void TChooseForm::Choose(uint8_t choice) {
    Choice = choice;
    Close();
}
