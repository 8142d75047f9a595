// The shortcut step at the end of an extraction run: the links each record of the package's
// shortcut list asks for.
#pragma once
#include <string>
#include <vector>

#include "package/ShortcutList.h"

class TCustomShellLink;

// The records of the shortcut list file `path`; raises EFOpenError when it cannot be read.
std::vector<TShortcutRecord> ReadShortcutList(const std::string& path);

// False when a group or link name from a package could put the link outside the user's
// Desktop or Programs folder: a ".." component, a colon, a leading backslash, or a link
// name that is more than a file name.
bool IsSafeLinkPlace(const std::string& group, const std::string& linkName);

// Makes the desktop link, then the Programs link, that `location` asks for, pointing at
// `target` with <root> mapped onto `destFolder`. Reports nothing itself.
void CreateShortcut(const std::string& target, const std::string& location, const std::string& group,
                    const std::string& linkName, const std::string& destFolder, TCustomShellLink& link);

// Every record of the shortcut list file `listPath`, in file order.
void CreateShortcuts(const std::string& listPath, const std::string& destFolder, TCustomShellLink& link);
