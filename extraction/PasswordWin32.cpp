#include "extraction/Password.h"

#include "extraction/PasswordCheck.h"

TPasswordForm::TPasswordForm(ui::TForm* owner) : ui::TForm(PasswordFormDescription, owner) {
    UseDialogKeyboard();
    Create();
}

void TPasswordForm::btnOKClick() { CheckPassword(*this, ExpectedPassword); }

void TPasswordForm::btnSkipClick() { SetModalResult(ui::mrCancel); }
