// PASSWORD.PAK: line 1 the package password, then pairs of a section name (plain) and that
// file's password; passwords are stored scrambled. The reader is the runtime's, the writer
// the builder's.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "package/TextReader.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"

void ReadPasswordFile(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                      TStringList& filePasswords);
// The same with names and passwords, once unscrambled, taken in the package's encoding as the
// program's UTF-8 (package/PackageText.h), so that they meet what is typed and the section
// names as the program holds them.
void ReadPasswordFile(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                      TStringList& filePasswords, text::Encoding encoding);

// A section name and the plain password of its file.
using TFilePassword = std::pair<std::string, std::string>;

// The text ReadPasswordFile reads back as `packagePassword` and `filePasswords`, CR LF line
// ends. Raises EControlTextError when a section name or a scrambled password holds a byte
// that would end its line or the file (CR, LF or Ctrl+Z).
std::string PasswordText(const std::string& packagePassword, const std::vector<TFilePassword>& filePasswords);

// Why `password` cannot be stored, or empty when it can: its scrambled form must read back
// as one line.
std::string PasswordProblem(const std::string& password);
