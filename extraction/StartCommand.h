// Starts a package's command through the shell and waits for it. Windows only.
#pragma once
#include <functional>

#include <windows.h>

#include "extraction/SetupCommand.h"

// The program (a file, or whatever the shell opens) with its parameters in its folder; when
// `wait`, returns once it has ended, calling `meanwhile` whenever a window message arrives so
// that the caller's windows keep answering.
TCommandEnd StartCommand(const TSetupCommand& command, bool wait, HWND owner, const std::function<void()>& meanwhile);
