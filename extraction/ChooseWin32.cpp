#include "extraction/Choose.h"

#include "platform/picture/JpegBitmap.h"

TChooseForm::TChooseForm(ui::TForm* owner) : ui::TForm(ChooseFormDescription, owner) {
    // The dialog's picture is a JPEG; only programs that show this dialog carry the decoder.
    ui::SetPictureDecoder(DecodeJpegBitmap);
    UseDialogKeyboard();
    Create();
}

void TChooseForm::Choose(uint8_t choice) {
    Choice = choice;
    Close();
}
