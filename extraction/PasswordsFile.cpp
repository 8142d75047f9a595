#include "extraction/PasswordsFile.h"

#include "paths/Utf8.h"
#include "platform/Stream.h"
#include "platform/TextEncoding.h"

TPasswordsFile::TPasswordsFile(const std::string& text) {
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines_.push_back(text.substr(at, end - at));
        at = end;
        if (at == text.size()) break;
        if (text[at++] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
}

TPasswordsFile TPasswordsFile::Read(const std::string& path) {
    TFileStream file(path, FileMode::OpenRead, os::Share::DenyWrite);
    std::string text, buffer(64 * 1024, '\0');
    while (const size_t got = file.Read(buffer.data(), buffer.size())) {
        if (got > kLongestPasswordsFile - text.size())
            throw EPasswordsFileTooLarge("The passwords file " + path + " is larger than " +
                                         std::to_string(kLongestPasswordsFile / (1024 * 1024)) +
                                         " MB, more than any package's passwords.");
        text.append(buffer, 0, got);
    }
    return TPasswordsFile(text);
}

void TPasswordsFile::AddAnsiReadings() {
    const size_t count = lines_.size();
    for (size_t i = 0; i < count; ++i)
        if (!IsUtf8(lines_[i])) lines_.push_back(text::AnsiTextToUtf8(lines_[i]));
}

bool TPasswordsFile::Holds(const std::string& expected) const {
    for (const std::string& line : lines_)
        if (line == expected) return true;
    return false;
}
