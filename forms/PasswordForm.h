// The stored form of the per-file password dialog, and the handlers it names.
#pragma once
#include "platform/ui/FormDescription.h"

class TPasswordFormEvents : public ui::TFormEvents {
public:
    virtual void btnOKClick() = 0;
    virtual void btnSkipClick() = 0;
};

extern const ui::FormDescription PasswordFormDescription;
