// Checks a package as the runtime will read it.
#pragma once
#include <string>
#include <vector>

#include "payload/ExeMod.h"
#include "platform/TextEncoding.h"

#include "builder/EncryptionCheck.h"

// One line a problem; empty when every section reads back, lists one member, expands with a
// good checksum, and every package path stays below the package root. An encrypted member is
// checked as EncryptionCheck.h says: decrypted only with `passwords` (the lines of a passwords
// file). `summary`, when given, tells how many files are encrypted and were decrypted.
std::vector<std::string> VerifyPackage(const std::string& packageBytes,
                                       const std::vector<std::string>* passwords = nullptr,
                                       TEncryptionSummary* summary = nullptr);

// How the runtime reads the package's names and texts: UTF-8 when it carries the mark, and then
// the image gives the real names of the sections and finds them by those (SectionNameForm.h).
// A mark with other data leaves the package a plain one's names (VerifyPackage reports it).
text::Encoding TakeTextEncodingMark(TSectionImage& image);
