// What OK does in the two password dialogs. Windows only.
#pragma once
#include <string>

#include "platform/ui/Form.h"

// Closes `form` with modal result 1 when the text of its editPass equals `expected` byte for
// byte (letter case counts, nothing trimmed); otherwise tells the user and leaves the form
// open with the typed text in place, for another try.
void CheckPassword(ui::TForm& form, const std::string& expected);
