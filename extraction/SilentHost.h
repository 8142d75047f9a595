// The run of a silent start (/S): no window, dialog or message box.
#pragma once
#include "extraction/UnattendedHost.h"
#include "package/PackageLoading.h"

// Runs the extraction of `loaded`, which loading found fit, under the switches; the exit code.
TExitCode ExtractSilently(const package::TLoadedPackage& loaded, TUnattended& unattended);
