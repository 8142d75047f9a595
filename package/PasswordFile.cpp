#include "package/PasswordFile.h"

#include "package/Unscramble.h"

void ReadPasswordFile(TTextReader& reader, std::string& packagePassword, TStringList& protectedFiles,
                      TStringList& filePasswords) {
    packagePassword = reader.ReadLine();
    if (!packagePassword.empty()) packagePassword = Unscramble(packagePassword);
    while (!reader.Eof()) {
        protectedFiles.Add(reader.ReadLine());
        filePasswords.Add(Unscramble(reader.ReadLine()));  // a missing last line gives an empty password
    }
}
