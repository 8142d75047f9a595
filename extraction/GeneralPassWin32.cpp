/*
 * Checks the typed package password through Match when one is set, otherwise against
 * ExpectedPassword; skipping closes the dialog as cancelled.
 */
#include "extraction/GeneralPass.h"

#include "extraction/PasswordCheck.h"

TGeneralPassForm::TGeneralPassForm(ui::TForm* owner) : ui::TForm(GeneralPassFormDescription, owner) {
    UseDialogKeyboard();
    Create();
}

void TGeneralPassForm::btnOKClick() {
    if (Match) {
        CheckPassword(*this, *Match);
    } else {
        CheckPassword(*this, TExpectedPassword(ExpectedPassword));
    }
}

void TGeneralPassForm::btnSkipClick() { SetModalResult(ui::mrCancel); }
