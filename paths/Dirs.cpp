/*
 * Takes Windows paths apart as text and replaces the root placeholder in them. NextPathPart steps
 * through a path with a 1-based position, PathLevels collects the growing prefixes, and
 * CreatePathLevels makes a folder of each.
 */
#include "paths/Dirs.h"

#include "platform/Os.h"
#include "platform/StringList.h"

namespace {

// Left-to-right, non-overlapping; replaced text is not searched again.
std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& pattern,
                                   const std::string& replacement) {
    // Matches found in the uppercase copy are applied to `text` by index, so both must have the
    // same length.
    const std::string upperText = UpperCaseAscii(text);
    const std::string upperPattern = UpperCaseAscii(pattern);
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (upperText.compare(i, upperPattern.size(), upperPattern) == 0) {
            result += replacement;
            // The pattern must not be empty, or `i` would stay where it is.
            i += pattern.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// Counts the separator too: "C:\a\b.txt" gives 5.
size_t FolderPartLength(const std::string& path) {
    size_t last = path.find_last_of("\\:");
    return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

// The result is also the 1-based position where the first part starts: 3 for "C:\a", 6 for
// "\\srv\share", 1 for a path without a colon.
int PathRootLength(const std::string& path) {
    const int n = static_cast<int>(path.size());
    if (n >= 2 && path[0] == '\\' && path[1] == '\\') {
        int position = 3;
        while (position <= n && path[position - 1] != '\\') ++position;
        return position;
    }
    if (n <= 1) return 0;
    size_t colon = path.find(':');
    if (colon == std::string::npos) return 1;
    return static_cast<int>(colon) + 2;
}

// A part carries the backslash in front of it. For "C:\a\b" the first call returns "\a" and leaves
// `from` at 5, the second returns "\b" and leaves it at 7, past the end.
std::string NextPathPart(const std::string& path, int& from) {
    const int n = static_cast<int>(path.size());
    if (n < from) return {};
    if (from <= 1) from = PathRootLength(path);
    const int start = from;
    ++from;
    while (from <= n && path[from - 1] != '\\') ++from;
    const int first = start < 1 ? 1 : start;
    // A bare "C:" has its root position at 3, behind its two characters, so it has no parts.
    if (first > n) return {};
    return path.substr(first - 1, from - start);
}

// "C:\a\b" gives "C:\a" and "C:\a\b"; the drive root is not a level of its own.
std::vector<std::string> PathLevels(const std::string& path) {
    std::vector<std::string> levels;
    int from = 1;
    while (!NextPathPart(path, from).empty()) {
        // A lone "\" sends `from` back to the root after every part; nothing lies below it.
        if (from <= 1) break;
        levels.push_back(path.substr(0, from - 1));
    }
    return levels;
}

void CreatePathLevels(const std::string& path) {
    // Levels come outermost first, so a parent is made before its child.
    for (const std::string& level : PathLevels(path)) os::MakeDirectory(level);
}

// Removes one backslash at most, and turns "C:\" into "C:".
std::string StripTrailingBackslash(const std::string& text) {
    if (!text.empty() && text.back() == '\\') return text.substr(0, text.size() - 1);
    return text;
}

std::string FolderPart(const std::string& path) { return path.substr(0, FolderPartLength(path)); }

std::string FilePart(const std::string& path) { return path.substr(FolderPartLength(path)); }

// Looks for the placeholder in its exact case, while MapRoot and DisplayFolder ignore case.
bool ContainsRoot(const std::string& name) { return name.find(kRootPlaceholder) != std::string::npos; }

std::string DisplayFolder(const std::string& name) {
    const std::string folder = StripTrailingBackslash(FolderPart(name));
    // The pattern includes the backslash, so for a file directly below the root, where the strip
    // has removed it, the placeholder itself remains.
    return ReplaceAllIgnoringCase(folder, std::string(kRootPlaceholder) + "\\", "");
}

// Replaces every occurrence and inserts `destination` as it is, adding or removing no backslash at
// the joint.
std::string MapRoot(const std::string& name, const std::string& destination) {
    return ReplaceAllIgnoringCase(name, kRootPlaceholder, destination);
}
