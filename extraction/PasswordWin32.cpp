#include "extraction/Password.h"

#include "extraction/PasswordCheck.h"
#include "forms/PasswordForm.h"
#include "platform/ui/DialogKeyboard.h"

TPasswordForm::TPasswordForm(ui::TForm* owner) : ui::TForm(PasswordFormDescription, owner) {
    Bind("btnOKClick", [this](ui::TControl*) { CheckPassword(*this, ExpectedPassword); });
    Bind("btnSkipClick", [this](ui::TControl*) { SetModalResult(ui::mrCancel); });
    Create();
    ui::UseDialogKeyboard(Handle());
}
