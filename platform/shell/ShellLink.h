// The properties of a shell shortcut and where its link file goes. The shortcut step works
// against TCustomShellLink, so its logic runs anywhere; TFastShellLink writes real links.
#pragma once
#include <string>

enum TShellFolder { sfDesktop, sfStartMenu, sfProgramsMenu, sfStartup, sfMyDocuments, sfSendTo };
enum TRunAs { raNormal, raMinimized, raMaximized };

struct TCreateIn {
    bool CreatePath = true;  // create missing folders on the way to the link
    TShellFolder ShellFolder = sfDesktop;
    // Folder path below the shell folder; "\" means none, a final "\" is implied.
    std::string Subfolder;
};

class TCustomShellLink {
public:
    virtual ~TCustomShellLink() = default;

    std::string LinkName = "LinkName";  // the link file is LinkName + ".lnk"
    std::string LinkTarget = "LinkTarget";
    std::string WorkingDirectory = "WorkingDirectory";
    std::string ParamString;
    TRunAs RunAs = raNormal;
    TCreateIn CreateIn;

    // Writes the link file named by the current properties, replacing one of the same name.
    virtual void CreateLink() = 0;
};

// The folder a link goes to, with its final backslash: `shellFolder` followed by `subfolder`.
std::string LinkFolder(const std::string& shellFolder, const std::string& subfolder);
