// The stored form of the package password dialog, and the handlers it names.
#pragma once
#include "platform/ui/FormDescription.h"

class TGeneralPassFormEvents : public ui::TFormEvents {
public:
    virtual void btnOKClick() = 0;
    virtual void btnSkipClick() = 0;
};

extern const ui::FormDescription GeneralPassFormDescription;
