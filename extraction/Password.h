// The per-file password dialog: the run sets ExpectedPassword and lblFName and shows it
// modally; 1 means the password was typed, 2 that the file is to be skipped. Windows only.
#pragma once
#include <string>

#include "forms/PasswordForm.h"
#include "platform/ui/Controls.h"
#include "extraction/PasswordMatch.h"
#include "platform/ui/Form.h"

class TPasswordForm : public ui::TForm, public TPasswordFormEvents {
public:
    explicit TPasswordForm(ui::TForm* owner);

    std::string ExpectedPassword;
    // In an encrypted package, what the typed password must open instead (not owned).
    const TPasswordMatch* Match = nullptr;

    ui::TLabel& lblFName() const { return Control<ui::TLabel>("lblFName"); }
    ui::TEdit& editPass() const { return Control<ui::TEdit>("editPass"); }

private:
    void btnOKClick() override;
    void btnSkipClick() override;
};
