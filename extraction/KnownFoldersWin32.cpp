/*
 * Turns a known folder into a path by asking the shell for the matching folder id; Temp takes the
 * system's temp path instead, and None gives an empty string.
 */
#include "extraction/KnownFolders.h"

#include <windows.h>
#include <shlobj.h>

#include "paths/Dirs.h"
#include "platform/Os.h"
#include "platform/TextEncoding.h"

std::string KnownFolderPath(TKnownFolder folder) {
    int id = 0;
    switch (folder) {
    case TKnownFolder::ProgramFiles: id = CSIDL_PROGRAM_FILES; break;
    case TKnownFolder::LocalAppData: id = CSIDL_LOCAL_APPDATA; break;
    case TKnownFolder::AppData: id = CSIDL_APPDATA; break;
    case TKnownFolder::Documents: id = CSIDL_PERSONAL; break;
    case TKnownFolder::Desktop: id = CSIDL_DESKTOPDIRECTORY; break;
    case TKnownFolder::Temp: return StripTrailingBackslash(os::TempPath());
    case TKnownFolder::None: return "";
    }
    // SHGetFolderPathW is given no length and expects room for MAX_PATH characters.
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
    return StripTrailingBackslash(text::Narrow(path));
}
