// The lines of a passwords file (the runtime's /PASSWORDS=, `trovesmith verify --passwords`):
// lines end with CR LF, LF or CR, the last needs no end; a UTF-8 byte-order mark at the start
// (an editor's, never part of a password) is dropped. Nothing else is trimmed: blanks belong
// to the password.
#pragma once
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> PasswordLines(std::string_view text);
