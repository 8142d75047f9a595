#include "extraction/PasswordCheck.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"

void CheckPassword(ui::TForm& form, const std::string& expected) {
    if (form.Control<ui::TEdit>("editPass").Text() == expected) {
        form.SetModalResult(ui::mrOk);
        return;
    }
    ui::Application.MessageBox("The password you have entered is incorrect! Please try again.", "Incorrect Password",
                               MB_OK | MB_ICONWARNING);
}
