/*
 * Decides from names alone where a section may be written, which archive member supplies its bytes
 * and which entry protects it. The member lookup asks for the place first, so a refused section
 * never gets a member.
 */
#include "extraction/SectionPlacement.h"

#include "package/PackageText.h"
#include "paths/Dirs.h"
#include "paths/PathSafety.h"
#include "platform/StringList.h"

int FindProtectedFile(const TStringList& protectedFiles, const std::string& name) {
    const std::string wanted = UpperCaseAscii(name);
    for (int i = 0; i < protectedFiles.Count(); ++i)
        if (UpperCaseAscii(protectedFiles[i]) == wanted) return i;
    return -1;
}

TSectionPlace PlaceOfSection(const std::string& sectionName) {
    // Tested before the path check because this name has no root to map.
    if (sectionName == kShortcutSectionName) return TSectionPlace::ProgramFolder;
    return MapsInsideDestination(sectionName) ? TSectionPlace::Destination : TSectionPlace::Refused;
}

int MemberForSection(const std::string& sectionName, const TStringList& members) {
    switch (PlaceOfSection(sectionName)) {
    case TSectionPlace::Destination: {
        // Member names are the package's bytes; the section name is the program's UTF-8.
        const std::string wanted = FilePart(sectionName);
        for (int i = 0; i < members.Count(); ++i) {
            // A member whose name cannot be read in the encoding is passed over, and the search
            // goes on.
            const std::optional<std::string> member = package::NameFromPackage(members[i], text::CurrentEncoding());
            if (member && SameText(*member, wanted)) return i;
        }
        return -1;
    }
    case TSectionPlace::ProgramFolder: {
        // The end of the run reads the list back under the first member's name.
        if (members.Count() == 0) return -1;
        // Only the first member is considered: if its name is not a plain file name, the answer is
        // -1 even when a later one would do.
        return IsSafeFileName(members[0]) ? 0 : -1;
    }
    case TSectionPlace::Refused:
        break;
    }
    return -1;
}
