// Reads a string of a version resource (VS_VERSIONINFO), such as the package's product name
// and version that the builder writes into its program: the run's log names them.
#pragma once
#include <string>
#include <string_view>

// The value of the first string entry named `key` (UTF-16 code units), empty when there is
// none. Blocks that do not fit their parent end the search there: the bytes are not trusted.
std::u16string VersionString(std::string_view resource, std::u16string_view key);
