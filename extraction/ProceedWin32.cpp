#include "extraction/Proceed.h"

#include "forms/ProceedForm.h"

TProceedForm::TProceedForm(ui::TForm* owner) : ui::TForm(ProceedFormDescription, owner) { Create(); }
