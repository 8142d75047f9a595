// The program's end for a fault that nothing handled: a hardware exception (above all a read
// of the mapped package that fails because its file was cut short or vanished) or a C++
// exception that left every handler. The process ends with a code that is never 0 and a last
// `exit code` line in the log; a silent run shows no window, a run with windows one box.
#pragma once

class TUnattended;

// Installs the handlers, which report to `unattended` (the log and /S) until the process ends;
// the switches must have been read.
void InstallFaultExit(TUnattended& unattended);

// The end for an exception that left every handler (the standard library's terminate handler).
[[noreturn]] void EndAfterUncaughtException();

// The text of a package whose file could not be read while the program ran.
inline constexpr const char* kPackageUnreadableText =
    "This package is damaged: its file changed or could not be read while the program ran. Nothing more is "
    "extracted from it.";
