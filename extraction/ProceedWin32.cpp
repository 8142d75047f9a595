#include "extraction/Proceed.h"

TProceedForm::TProceedForm(ui::TForm* owner) : ui::TForm(ProceedFormDescription, owner) {
    UseDialogKeyboard();
    Create();
    // The stored form's design text is no file of the package: the label stays empty until
    // the run shows its first file.
    lblNow().SetCaption("");
}
