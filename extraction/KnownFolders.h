// Where the known folders a package's destination may name lie on this system. Windows only.
#pragma once
#include <string>

#include "package/InstallSettings.h"

// The folder's full path without a final backslash; empty when the system names none.
std::string KnownFolderPath(TKnownFolder folder);
