#include "extraction/GeneralPass.h"

#include "extraction/PasswordCheck.h"

TGeneralPassForm::TGeneralPassForm(ui::TForm* owner) : ui::TForm(GeneralPassFormDescription, owner) {
    UseDialogKeyboard();
    Create();
}

void TGeneralPassForm::btnOKClick() { CheckPassword(*this, ExpectedPassword); }

void TGeneralPassForm::btnSkipClick() { SetModalResult(ui::mrCancel); }
