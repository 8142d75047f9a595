// The shortcut step at the end of an extraction run: the links each record of the package's
// shortcut list asks for.
#pragma once
#include <string>
#include <vector>

#include "package/ShortcutList.h"
#include "platform/Exceptions.h"

class TCustomShellLink;

// The records of the shortcut list file `path`; raises EFOpenError when it cannot be read.
std::vector<TShortcutRecord> ReadShortcutList(const std::string& path);

// A shortcut the step does not make, with why.
TS_DECLARE_EXCEPTION(EShortcutNotMade, Exception);

// False when a group or link name from a package would not give the link it names
// (ShortcutPlaceProblem): above all one that could put the link outside the user's Desktop or
// Programs folder.
bool IsSafeLinkPlace(const std::string& group, const std::string& linkName);

// A record of the shortcut list, read in the package's encoding (text::CurrentEncoding), as the
// program's UTF-8; raises EShortcutNotMade when a name in it cannot be represented.
TShortcutRecord ShortcutFromPackage(const TShortcutRecord& stored);

// Makes the desktop link, then the Programs link, that `location` asks for, pointing at
// `target` with <root> mapped onto `destFolder`. Raises EShortcutNotMade, before any link is
// made, for a group or name that would not give the link it names; the link's own failures
// pass through.
void CreateShortcut(const std::string& target, const std::string& location, const std::string& group,
                    const std::string& linkName, const std::string& destFolder, TCustomShellLink& link);

// Every record of the shortcut list file `listPath`, in file order, passing over those that
// CreateShortcut refuses.
void CreateShortcuts(const std::string& listPath, const std::string& destFolder, TCustomShellLink& link);
