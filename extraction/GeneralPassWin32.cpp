#include "extraction/GeneralPass.h"

#include "extraction/PasswordCheck.h"
#include "forms/GeneralPassForm.h"
#include "platform/ui/DialogKeyboard.h"

TGeneralPassForm::TGeneralPassForm(ui::TForm* owner) : ui::TForm(GeneralPassFormDescription, owner) {
    Bind("btnOKClick", [this](ui::TControl*) { CheckPassword(*this, ExpectedPassword); });
    Bind("btnSkipClick", [this](ui::TControl*) { SetModalResult(ui::mrCancel); });
    Create();
    ui::UseDialogKeyboard(Handle());
}
