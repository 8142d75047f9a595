#include "extraction/Proceed.h"

TProceedForm::TProceedForm(ui::TForm* owner) : ui::TForm(ProceedFormDescription, owner) {
    UseDialogKeyboard();
    Create();
}
