// Names of work files in the system's temporary folder, and the check that keeps a control
// section's member inside that folder.
#pragma once
#include <string>

// The temporary folder, with its final backslash.
std::string TempFolder();
// Makes a new, empty, uniquely named file "abc....tmp" in TempFolder and returns its full
// path; raises Exception "GetTempFileName API failed." + the system's reason otherwise.
std::string NewTempFileName();
// A control section's member is written into TempFolder under its stored name: the name
// must be a plain file name (no folder part, no drive, not "." or "..", not empty).
bool IsPlainFileName(const std::string& name);
