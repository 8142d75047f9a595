// What OK does in the two password dialogs. Windows only.
#pragma once
#include <string>

#include "extraction/PasswordMatch.h"
#include "platform/ui/Form.h"

// Closes `form` with modal result 1 when the text of its editPass matches (the expected
// password byte for byte, letter case counting, nothing trimmed; or the key it opens);
// otherwise tells the user and leaves the form open with the typed text in place, for another
// try.
void CheckPassword(ui::TForm& form, const TPasswordMatch& match);
