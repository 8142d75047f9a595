// The shortcut component: writes .lnk files into the current user's shell folders through
// the system's shell link object. Windows only.
#pragma once
#include <string>

#include "platform/shell/ShellLink.h"

class TFastShellLink : public TCustomShellLink {
public:
    // A link file or folder that cannot be written passes without a report; failing to make
    // the system's link object raises an Exception.
    void CreateLink() override;

    // The user's own folder for `folder`, without a final backslash; empty when unknown.
    static std::string ShellFolderPath(TShellFolder folder, bool create);
};
