/*
 * Reads the shortcut list, converts its records from the package's encoding and makes links from
 * them. CreateShortcuts reads the whole list before the first link and hands each record to
 * CreateShortcut, which checks the place and calls MakeLink once for each location named. The
 * caller's link object is reused throughout.
 */
#include "extraction/Shortcuts.h"

#include "package/PackageText.h"
#include "paths/Dirs.h"
#include "paths/PathSafety.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "platform/shell/ShellLink.h"

namespace {

// Sets every field it uses anew, since the link object still holds the previous shortcut's values.
// The working directory is taken from the mapped target, so it must follow that assignment.
void MakeLink(TCustomShellLink& link, TShellFolder folder, const std::string& subfolder,
              const std::string& target, const std::string& linkName, const std::string& destFolder) {
    link.LinkName = linkName;
    link.CreateIn.ShellFolder = folder;
    link.CreateIn.Subfolder = subfolder;
    link.LinkTarget = MapRoot(target, destFolder);
    link.WorkingDirectory = FolderPart(link.LinkTarget);
    link.CreateLink();
}

}  // namespace

std::vector<TShortcutRecord> ReadShortcutList(const std::string& path) {
    TFileStream file(path, FileMode::OpenRead, os::Share::DenyWrite);
    std::string text(static_cast<size_t>(file.Size()), '\0');
    file.ReadBuffer(text.data(), text.size());
    return ParseShortcutList(text);
}

bool IsSafeLinkPlace(const std::string& group, const std::string& linkName) {
    return ShortcutPlaceProblem(group, linkName).empty();
}

// Returns a converted copy and leaves the stored record alone. The location is converted as plain
// text, while the other three are names and must be representable: one that is not refuses the
// whole shortcut.
TShortcutRecord ShortcutFromPackage(const TShortcutRecord& stored) {
    const text::Encoding encoding = text::CurrentEncoding();
    TShortcutRecord record;
    record.Location = package::TextFromPackage(stored.Location, encoding);
    const std::pair<const std::string*, std::string*> names[] = {
        {&stored.Target, &record.Target}, {&stored.Group, &record.Group}, {&stored.LinkName, &record.LinkName}};
    for (const auto& [from, to] : names) {
        const std::optional<std::string> name = package::NameFromPackage(*from, encoding);
        if (!name) throw EShortcutNotMade("a name in it cannot be represented on this system");
        *to = *name;
    }
    return record;
}

void CreateShortcut(const std::string& target, const std::string& location, const std::string& group,
                    const std::string& linkName, const std::string& destFolder, TCustomShellLink& link) {
    // Checked before any link is made, so a refused group or link name leaves nothing behind, not
    // even on the desktop.
    if (const std::string problem = ShortcutPlaceProblem(group, linkName); !problem.empty())
        throw EShortcutNotMade(problem);
    // The location is searched for words, without regard to ASCII letter case. The two tests are
    // independent: a text that holds both gives two links, and one that holds neither gives none,
    // without an error.
    const std::string where = UpperCaseAscii(location);
    if (where.find("DESKTOP") != std::string::npos) {
        MakeLink(link, sfDesktop, "", target, linkName, destFolder);
    }
    if (where.find("START MENU PROGRAMS") != std::string::npos) {
        // The group becomes a subfolder of the programs menu; the desktop link above ignores it.
        MakeLink(link, sfProgramsMenu, "\\" + group, target, linkName, destFolder);
    }
}

void CreateShortcuts(const std::string& listPath, const std::string& destFolder, TCustomShellLink& link) {
    for (const TShortcutRecord& record : ReadShortcutList(listPath)) {
        // The try block sits inside the loop so that one refused shortcut does not stop the ones
        // after it. Other kinds of exception still leave the loop.
        try {
            CreateShortcut(record.Target, record.Location, record.Group, record.LinkName, destFolder, link);
        } catch (const EShortcutNotMade&) {  // this one only
        }
    }
}
