/*
 * Joins a folder and a subfolder with backslashes: "C:\A\" and "B" give "C:\A\B\", while a
 * subfolder "\" adds nothing.
 */
#include "platform/shell/ShellLink.h"

std::string LinkFolder(const std::string& shellFolder, const std::string& subfolder) {
    std::string folder = shellFolder;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (subfolder.empty() || subfolder == "\\") return folder + '\\';
    if (subfolder.front() != '\\') folder += '\\';
    folder += subfolder;
    if (folder.back() != '\\') folder += '\\';
    return folder;
}
