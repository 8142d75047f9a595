// Decisions of the extraction run that need no window: which password guards a section, and
// whether a section's file may be written where its name points.
//
// A package is outside input. Its section names and the names stored in its archives must not
// be able to put a file anywhere but below the destination folder the user chose (or, for the
// shortcut list, into the program's own folder, where the run reads it back).
#pragma once
#include <string>

#include "package/ControlSections.h"
#include "paths/PathSafety.h"

class TStringList;

// The section that carries the shortcut list; it has no "<root>" and lands in the program's folder.
inline constexpr const char* kShortcutSectionName = package::kShortcutSection;

// Index of the first entry of `protectedFiles` equal to `name` once both are upper-cased
// (ASCII letters only); -1 when none is. Later equal entries are never looked at.
int FindProtectedFile(const TStringList& protectedFiles, const std::string& name);

// Where the run may write a section's file.
enum class TSectionPlace {
    Destination,    // a package file, below the destination folder
    ProgramFolder,  // the shortcut list, in the program's own folder
    Refused,        // its name would lead elsewhere
};
TSectionPlace PlaceOfSection(const std::string& sectionName);

// Index in `members` (a listing of the section's archive) of the member to write for the
// section: the one whose name, read in the package's encoding (text::CurrentEncoding), is the
// file part of the section name (ASCII letters compared without regard to case, as the
// archive's own lookup does). For the shortcut list any
// first member with a plain file name will do. -1 when there is none.
int MemberForSection(const std::string& sectionName, const TStringList& members);
