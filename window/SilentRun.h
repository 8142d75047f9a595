// The run of a silent start (/S): no window, dialog or message box.
#pragma once
#include "extraction/UnattendedHost.h"
#include "package/PackageLoading.h"
#include "payload/ExeMod.h"

// Runs the extraction of `loaded`, which loading found fit in `image`, under the switches; the
// exit code.
TExitCode ExtractSilently(const package::TLoadedPackage& loaded, const TSectionImage& image, TUnattended& unattended);
