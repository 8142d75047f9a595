// Path operations shared by the extraction run and the shortcut step. Paths are 8-bit
// strings whose only separator is the backslash; positions count from 1.
#pragma once
#include <string>
#include <vector>

// Position where the first component of `path` begins: 0 for a path of fewer than two
// characters, the backslash that ends the server name of a network path (or length + 1),
// the character after the first colon, otherwise 1.
int PathRootLength(const std::string& path);

// The component of `path` that begins at `from`, leaving `from` on the backslash that ends
// it (or length + 1). A `from` of 1 or less starts at the root. Empty once the path is used up.
std::string NextPathPart(const std::string& path, int& from);

// The folders CreatePathLevels asks for, outermost first.
std::vector<std::string> PathLevels(const std::string& path);

// Creates every folder level of `path`. Levels that exist or cannot be made are passed
// over in silence: the caller finds out when it writes into the folder.
void CreatePathLevels(const std::string& path);

// `text` without one final backslash.
std::string StripTrailingBackslash(const std::string& text);

// Everything up to and including the last "\" or ":"; empty when there is neither.
std::string FolderPart(const std::string& path);
// What follows the folder part.
std::string FilePart(const std::string& path);

// The placeholder at the start of every package file section's name.
inline constexpr const char* kRootPlaceholder = "<root>";

// True when `name` holds the placeholder in exactly its own letter case.
bool ContainsRoot(const std::string& name);

// The folder of a package file as the destination dialog shows it: "docs\img" for
// <root>\docs\img\logo.png, the placeholder itself for a file at the top of the package.
std::string DisplayFolder(const std::string& name);

// `name` with every placeholder, in any letter case, replaced by `destination`.
std::string MapRoot(const std::string& name, const std::string& destination);
