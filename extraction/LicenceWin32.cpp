/*
 * Sets up the licence dialog and fills its view with RTF or plain text.
 */
#include "extraction/Licence.h"

TLicenceForm::TLicenceForm(ui::TForm* owner) : ui::TForm(LicenceFormDescription, owner) {
    UseDialogKeyboard();
    Create();
}

void TLicenceForm::ShowLicence(const std::string& licence, bool rtf) {
    Licence().SetPlainText(!rtf);
    Licence().LoadFromText(licence);
}
