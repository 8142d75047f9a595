// The licence dialog: the licence of a package that has one, read-only, with "I Agree"
// (modal result 1) and "Cancel" (2, also Esc and the close box). Windows only.
#pragma once
#include <string>

#include "forms/LicenceForm.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TLicenceForm : public ui::TForm {
public:
    explicit TLicenceForm(ui::TForm* owner);

    // An RTF document, or a text in the package's encoding.
    void ShowLicence(const std::string& licence, bool rtf);
    ui::TRichView& Licence() const { return Control<ui::TRichView>("Licence"); }
};
