/*
 * Reads the passwords file in blocks up to a fixed bound, splits it into lines and tries those
 * lines, in order, against whatever a match asks for.
 */
#include "extraction/PasswordsFile.h"

#include "paths/Utf8.h"
#include "package/PasswordLines.h"
#include "platform/Stream.h"
#include "platform/TextEncoding.h"

TPasswordsFile::TPasswordsFile(const std::string& text) : lines_(PasswordLines(text)) {}

TPasswordsFile TPasswordsFile::Read(const std::string& path) {
    TFileStream file(path, FileMode::OpenRead, os::Share::DenyWrite);
    std::string text, buffer(64 * 1024, '\0');
    while (const size_t got = file.Read(buffer.data(), buffer.size())) {
        // Checked before appending, so the text never exceeds the bound and the subtraction cannot
        // wrap below zero.
        if (got > kLongestPasswordsFile - text.size())
            throw EPasswordsFileTooLarge("The passwords file " + path + " is larger than " +
                                         std::to_string(kLongestPasswordsFile / (1024 * 1024)) +
                                         " MB, more than any package's passwords.");
        text.append(buffer, 0, got);
    }
    return TPasswordsFile(text);
}

void TPasswordsFile::AddAnsiReadings() {
    // The count is taken before the loop because the loop appends: only the original lines are
    // converted, and the new readings are tried after them.
    const size_t count = lines_.size();
    for (size_t i = 0; i < count; ++i)
        if (!IsUtf8(lines_[i])) lines_.push_back(text::AnsiTextToUtf8(lines_[i]));
}

bool TPasswordsFile::Holds(const TPasswordMatch& match) const {
    for (const std::string& line : lines_)
        if (match.Matches(line)) return true;
    return false;
}
