#include "extraction/Shortcuts.h"

#include "paths/Dirs.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "platform/shell/ShellLink.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The system also splits at "/" and may read a run of dots as the parent folder.
bool LeadsUpward(const std::string& component) {
    int dots = 0;
    for (char c : component) {
        if (c == '.') ++dots;
        else if (c != ' ') return false;
    }
    return dots >= 2;
}

bool HasUpwardComponent(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (LeadsUpward(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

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
    for (const std::string* text : {&group, &linkName}) {
        if (text->find(':') != std::string::npos) return false;
        if (!text->empty() && IsSeparator(text->front())) return false;
        if (HasUpwardComponent(*text)) return false;
    }
    return linkName.find_first_of("\\/") == std::string::npos;
}

void CreateShortcut(const std::string& target, const std::string& location, const std::string& group,
                    const std::string& linkName, const std::string& destFolder, TCustomShellLink& link) {
    if (!IsSafeLinkPlace(group, linkName)) return;
    const std::string where = UpperCaseAscii(location);
    if (where.find("DESKTOP") != std::string::npos) {
        MakeLink(link, sfDesktop, "", target, linkName, destFolder);
    }
    if (where.find("START MENU PROGRAMS") != std::string::npos) {
        MakeLink(link, sfProgramsMenu, "\\" + group, target, linkName, destFolder);
    }
}

void CreateShortcuts(const std::string& listPath, const std::string& destFolder, TCustomShellLink& link) {
    for (const TShortcutRecord& record : ReadShortcutList(listPath)) {
        CreateShortcut(record.Target, record.Location, record.Group, record.LinkName, destFolder, link);
    }
}
