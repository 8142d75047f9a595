// Names of work files in the system's temporary folder.
#pragma once
#include <string>

// The temporary folder, with its final backslash.
std::string TempFolder();
// Makes a new, empty, uniquely named file "abc....tmp" in TempFolder and returns its full
// path; raises Exception "GetTempFileName API failed." + the system's reason otherwise.
std::string NewTempFileName();
