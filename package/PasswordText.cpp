// The builder's writer of the password list, apart from the runtime's reader so that the
// runtime does not carry it.
#include "package/PasswordFile.h"

#include "package/Unscramble.h"

std::string PasswordProblem(const std::string& password) {
    // The scrambled form is tested, because an ordinary character can turn into a line end: a
    // blank as character 42 of a 50-character password becomes 0x20 XOR 0x2A = 0x0A.
    if (ReadsBackAsLine(Scramble(password))) return {};
    return "scrambled, it holds a line break or a Ctrl+Z (0x1A), at which the runtime's reader would cut it "
           "(change a character)";
}

std::string PasswordText(const std::string& packagePassword, const std::vector<TFilePassword>& filePasswords) {
    auto scrambled = [](const std::string& password, const std::string& whose) {
        const std::string problem = PasswordProblem(password);
        if (!problem.empty()) throw EControlTextError("the password of " + whose + " cannot be stored: " + problem);
        return Scramble(password);
    };
    // An empty package password is written as an empty first line, which the reader takes as no
    // password.
    std::string text = scrambled(packagePassword, "the package") + "\r\n";
    for (const auto& [section, password] : filePasswords) {
        if (!ReadsBackAsLine(section))
            throw EControlTextError("the section name of a protected file holds a line break or a Ctrl+Z (0x1A)");
        // Name first, then password, as the reader expects; the name is written plain, so it was
        // tested unscrambled.
        text += section + "\r\n" + scrambled(password, section) + "\r\n";
    }
    return text;
}
