// The passwords file of an unattended run (/PASSWORDS=FILE): each line is tried as the
// package password and as every file's password. Passwords never go on the command line,
// where other users can read them in the process list.
#pragma once
#include <string>
#include <vector>

#include "extraction/PasswordMatch.h"
#include "platform/Exceptions.h"

// More than any package's passwords: a package password and one a file for many thousands of
// files, each far longer than anyone types.
constexpr size_t kLongestPasswordsFile = 4 * 1024 * 1024;

TS_DECLARE_EXCEPTION(EPasswordsFileTooLarge, Exception);

class TPasswordsFile {
public:
    TPasswordsFile() = default;
    // Lines end with CR LF, LF or CR; the last line needs no end. A UTF-8 byte-order mark
    // at the start (an editor's, never part of a password) is dropped. Nothing else is
    // trimmed: blanks belong to the password.
    explicit TPasswordsFile(const std::string& text);
    // Raises EFOpenError when the file cannot be opened, EPasswordsFileTooLarge past
    // kLongestPasswordsFile, which is found by reading (a device or a growing file has no size
    // to trust) and costs no more than the bound.
    static TPasswordsFile Read(const std::string& path);

    // Lines tried as they are and, for a plain package, each line that is no UTF-8 also read
    // in the system's ANSI code page, as the package's own passwords are (package/PackageText.h):
    // a file saved in either matches.
    void AddAnsiReadings();

    const std::vector<std::string>& Lines() const { return lines_; }
    // Whether a line matches, as the password dialogs match a typed one: the expected password
    // byte for byte, letter case counting, or the key it opens (each line derived once a run).
    bool Holds(const TPasswordMatch& match) const;

private:
    std::vector<std::string> lines_;
};
