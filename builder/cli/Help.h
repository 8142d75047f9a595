// The texts of `trovesmith help`: the overview, one text a command, and the description
// keys that `build --help` lists in full.
#pragma once

constexpr const char* kTrovesmithVersion = "1.1.0";

extern const char* const kOverviewHelp;
extern const char* const kDescriptionReference;
