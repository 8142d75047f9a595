// The passwords file of an unattended run (/PASSWORDS=FILE): each line is tried as the
// package password and as every file's password. Passwords never go on the command line,
// where other users can read them in the process list.
#pragma once
#include <string>
#include <vector>

#include "extraction/PasswordMatch.h"

class TPasswordsFile {
public:
    TPasswordsFile() = default;
    // Lines end with CR LF, LF or CR; the last line needs no end. A UTF-8 byte-order mark
    // at the start (an editor's, never part of a password) is dropped. Nothing else is
    // trimmed: blanks belong to the password.
    explicit TPasswordsFile(const std::string& text);
    // Raises EFOpenError when the file cannot be opened.
    static TPasswordsFile Read(const std::string& path);

    const std::vector<std::string>& Lines() const { return lines_; }
    // Whether a line matches, as the password dialogs match a typed one: the expected password
    // byte for byte, letter case counting, or the key it opens (each line derived once a run).
    bool Holds(const TPasswordMatch& match) const;

private:
    std::vector<std::string> lines_;
};
