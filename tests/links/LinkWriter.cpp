// Writes the links of a shortcut list through the real shortcut component, and one more
// link with arguments and a maximized window straight into the Start menu; then prints the
// user's folders so the checks can find them.
// Usage: link_writer LIST DESTFOLDER
#include <cstdio>

#include "extraction/Shortcuts.h"
#include "platform/Exceptions.h"
#include "platform/shell/FastShellLink.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: link_writer LIST DESTFOLDER\n");
        return 2;
    }
    try {
        TFastShellLink link;
        CreateShortcuts(argv[1], argv[2], link);

        link.LinkName = "Component";
        link.LinkTarget = "C:\\Out\\bin\\tool.exe";
        link.WorkingDirectory = "C:\\Out";
        link.ParamString = "/x \"y z\"";
        link.RunAs = raMaximized;
        link.CreateIn.ShellFolder = sfStartMenu;
        link.CreateIn.Subfolder = "\\";
        link.CreateLink();

        std::printf("desktop=%s\n", TFastShellLink::ShellFolderPath(sfDesktop, false).c_str());
        std::printf("programs=%s\n", TFastShellLink::ShellFolderPath(sfProgramsMenu, false).c_str());
        std::printf("startmenu=%s\n", TFastShellLink::ShellFolderPath(sfStartMenu, false).c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    }
    return 0;
}
