// The execution level a program's manifest asks Windows for: asInvoker (run as the user who
// starts it, and no installer guessing from its name) or requireAdministrator.
#pragma once
#include <string>

// The manifest with its requested execution level set, everything else kept.
std::string WithExecutionLevel(const std::string& manifest, bool administrator);
