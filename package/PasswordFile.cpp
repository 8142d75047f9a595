/*
 * Reads the package password and then pairs of lines into two parallel lists, where one index
 * joins a section name to its password. Both public forms share ReadPasswords; a null encoding
 * keeps the bytes as they are stored.
 */
#include "package/PasswordFile.h"

#include "package/PackageText.h"
#include "package/Unscramble.h"

namespace {

void ReadPasswords(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                   TStringList& filePasswords, const text::Encoding* encoding) {
    auto name = [encoding](std::string bytes) { return encoding ? package::TextFromPackage(bytes, *encoding) : bytes; };
    // A marked package's passwords stay as written, byte for byte: what is typed is UTF-8 already.
    auto password = [encoding](std::string bytes) {
        return encoding && *encoding == text::Encoding::Ansi ? package::TextFromPackage(bytes, *encoding) : bytes;
    };
    packagePassword = reader.ReadLine();
    // Unscrambling comes before conversion, since the XOR depends on the stored bytes and their
    // positions. An empty line stays an empty password.
    if (!packagePassword.empty()) packagePassword = password(Unscramble(packagePassword));
    while (!reader.Eof()) {
        // Name and password are added in the same turn, which keeps the indexes of the lists in
        // step if they were so on entry; neither list is cleared first.
        protectedFiles.Add(name(reader.ReadLine()));
        filePasswords.Add(password(Unscramble(reader.ReadLine())));  // a missing last line gives an empty password
    }
}

}  // namespace

void ReadPasswordFile(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                      TStringList& filePasswords) {
    ReadPasswords(reader, packagePassword, protectedFiles, filePasswords, nullptr);
}

void ReadPasswordFile(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                      TStringList& filePasswords, text::Encoding encoding) {
    ReadPasswords(reader, packagePassword, protectedFiles, filePasswords, &encoding);
}
