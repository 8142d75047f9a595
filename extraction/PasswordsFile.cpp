#include "extraction/PasswordsFile.h"

#include "platform/Stream.h"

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
    std::string text(static_cast<size_t>(file.Size()), '\0');
    if (!text.empty()) file.ReadBuffer(text.data(), text.size());
    return TPasswordsFile(text);
}

bool TPasswordsFile::Holds(const std::string& expected) const {
    for (const std::string& line : lines_)
        if (line == expected) return true;
    return false;
}
