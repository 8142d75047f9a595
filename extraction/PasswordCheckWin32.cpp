/*
 * Compares the text typed in either password dialog with what is expected, and closes the form
 * only on a match.
 */
#include "extraction/PasswordCheck.h"

#include "crypto/Crypto.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"

void CheckPassword(ui::TForm& form, const TPasswordMatch& match) {
    std::string typed = form.Control<ui::TEdit>("editPass").Text();
    // Deriving a key from it takes a moment.
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const bool matches = match.Matches(typed);
    SetCursor(previous);
    // Done before the branch, so that the local copy is wiped whether or not the password matched.
    crypto::Wipe(typed.data(), typed.size());
    if (matches) {
        form.SetModalResult(ui::mrOk);
        return;
    }
    ui::Application.MessageBox("The password you have entered is incorrect! Please try again.", "Incorrect Password",
                               MB_OK | MB_ICONWARNING);
}
