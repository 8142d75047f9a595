// The stored form of the name-clash dialog, and the handlers it names.
#pragma once
#include "platform/ui/FormDescription.h"

class TChooseFormEvents : public ui::TFormEvents {
public:
    virtual void FormCreate() = 0;
    virtual void btnRenameClick() = 0;
    virtual void btnOverwriteClick() = 0;
    virtual void btnCancelClick() = 0;
};

extern const ui::FormDescription ChooseFormDescription;
