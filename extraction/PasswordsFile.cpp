#include "extraction/PasswordsFile.h"

#include "package/PasswordLines.h"
#include "platform/Stream.h"

TPasswordsFile::TPasswordsFile(const std::string& text) : lines_(PasswordLines(text)) {}

TPasswordsFile TPasswordsFile::Read(const std::string& path) {
    TFileStream file(path, FileMode::OpenRead, os::Share::DenyWrite);
    std::string text(static_cast<size_t>(file.Size()), '\0');
    if (!text.empty()) file.ReadBuffer(text.data(), text.size());
    return TPasswordsFile(text);
}

bool TPasswordsFile::Holds(const TPasswordMatch& match) const {
    for (const std::string& line : lines_)
        if (match.Matches(line)) return true;
    return false;
}
