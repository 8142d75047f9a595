// The progress dialog, shown modeless for one run; its close box only hides it, its Cancel
// button (also Esc) asks the run to stop after the current file. The run sets lblNow and the
// two bars. Windows only.
#pragma once
#include <functional>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TProceedForm : public ui::TForm {
public:
    explicit TProceedForm(ui::TForm* owner);

    std::function<void()> OnStop;  // the Cancel button

    ui::TLabel& lblNow() const { return Control<ui::TLabel>("lblNow"); }
    ui::TProgressBar& Current() const { return Control<ui::TProgressBar>("Current"); }
    ui::TProgressBar& Overall() const { return Control<ui::TProgressBar>("Overall"); }
};
