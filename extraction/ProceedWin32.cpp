#include "extraction/Proceed.h"

#include "forms/ProceedForm.h"
#include "platform/ui/DialogKeyboard.h"

TProceedForm::TProceedForm(ui::TForm* owner) : ui::TForm(ProceedFormDescription, owner) {
    Bind("btnCancelClick", [this](ui::TControl*) {
        if (OnStop) OnStop();
    });
    Create();
    ui::UseDialogKeyboard(Handle());
}
