// The first line of a run's log: this package's file, its product name and version as its
// version information gives them, and the time the run started. Windows only.
#pragma once
#include <string>

std::string LogHeader();
