// Program entry of the self-extracting package: the application object, the main window
// (whose creation loads the package) and the message loop.
#include <windows.h>

#include "payload/Relaunch.h"
#include "platform/ui/Application.h"
#include "window/Main.h"

using ui::Application;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application.Initialize();
    Application.SetTitle("Trovesmith");
    InitializeExeMod();
    TExitCode exitCode;
    {
        TMainForm mainForm;
        mainForm.Create();
        Application.Run();
        exitCode = mainForm.ExitCode;
    }
    return static_cast<int>(exitCode);
}
