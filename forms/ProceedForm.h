// The stored form of the progress dialog, and the handler it names.
#pragma once
#include "platform/ui/FormDescription.h"

class TProceedFormEvents : public ui::TFormEvents {
public:
    virtual void btnCancelClick() = 0;
};

extern const ui::FormDescription ProceedFormDescription;
