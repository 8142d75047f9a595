// Checks a package as the runtime will read it.
#pragma once
#include <string>
#include <vector>

// One line a problem; empty when every section reads back, lists one member, expands with a
// good checksum, and every package path stays below the package root.
std::vector<std::string> VerifyPackage(const std::string& packageBytes);
