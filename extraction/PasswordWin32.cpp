/*
 * Sets up the dialog and sends OK to the shared check, with Match when it is set and
 * ExpectedPassword otherwise.
 */
#include "extraction/Password.h"

#include "extraction/PasswordCheck.h"

TPasswordForm::TPasswordForm(ui::TForm* owner) : ui::TForm(PasswordFormDescription, owner) {
    UseDialogKeyboard();
    Create();
}

void TPasswordForm::btnOKClick() {
    if (Match) {
        CheckPassword(*this, *Match);
    } else {
        CheckPassword(*this, TExpectedPassword(ExpectedPassword));
    }
}

void TPasswordForm::btnSkipClick() { SetModalResult(ui::mrCancel); }
