// PASSWORD.PAK: line 1 the package password, then pairs of a section name (plain) and that
// file's password; passwords are stored scrambled.
#pragma once
#include <string>

#include "platform/StringList.h"
#include "window/TextReader.h"


void ReadPasswordFile(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                      TStringList& filePasswords);
