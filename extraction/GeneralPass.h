// The package password dialog: the run sets ExpectedPassword and shows it modally; 1 means
// the password was typed, 2 that the extraction is cancelled. Windows only.
#pragma once
#include <string>

#include "forms/GeneralPassForm.h"
#include "platform/ui/Controls.h"
#include "extraction/PasswordMatch.h"
#include "platform/ui/Form.h"

class TGeneralPassForm : public ui::TForm, public TGeneralPassFormEvents {
public:
    explicit TGeneralPassForm(ui::TForm* owner);

    std::string ExpectedPassword;
    // In an encrypted package, what the typed password must open instead (not owned).
    const TPasswordMatch* Match = nullptr;

    ui::TEdit& editPass() const { return Control<ui::TEdit>("editPass"); }

private:
    void btnOKClick() override;
    void btnSkipClick() override;
};
