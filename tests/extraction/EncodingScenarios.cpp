// Names in each encoding a package may be in, end to end: a package marked UTF-8 writes any
// name the system allows exactly (Latin-1 letters, Cyrillic, Greek, CJK, an emoji outside the
// BMP; ö, ж and 件, whose UTF-8 holds the byte that ends a name in the layout), also below a
// folder chain past the old 260-character limit, and makes its shortcuts under such names; a
// plain package's Windows-1252 names extract as they always did; a mark with other data refuses
// the package. The destination, named on the command line with a letter beyond ASCII, is read
// in the package's encoding like every other name. The names on disk are compared, as UTF-8
// bytes, on the Linux side by run-scenario.sh (encoding_table.files); the links are read back
// with lnkinfo.
#include <shlobj.h>

#include <fstream>
#include <functional>

#include "package/SectionNameForm.h"
#include "tests/extraction/ExtractionDriver.h"

namespace {

using namespace gui;
using namespace extraction_test;

std::wstring Wide(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    std::string utf8(wide.size() * 4, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                        utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

// A file at a full path of any length (UTF-8), its folders made on the way.
void PutFile(const std::string& path, const std::string& text) {
    const std::wstring full = L"\\\\?\\" + Wide(path);
    for (size_t cut = full.find(L'\\', 7); cut != std::wstring::npos; cut = full.find(L'\\', cut + 1))
        CreateDirectoryW(full.substr(0, cut).c_str(), nullptr);
    HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    TS_CHECK(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
    return Utf8(path);
}

const std::string kCyrillic = "Документы", kReport = "Отчёт.txt";
const std::string kLongFolder = "Папка-" + std::string(60, 'x');                // 66 characters
const std::string kLongName = "long-" + std::string(191, 'n') + ".txt";          // 200 characters
const std::string kLongPath = kLongFolder + "\\" + kLongFolder + "\\" + kLongFolder + "\\" + kLongName;

struct Case {
    const char* name;
    // The destination below C:\ as this driver's ANSI calls and the command line spell it
    // (Windows-1252), and as the host holds it (UTF-8).
    const char* folder;
    const char* hostFolder;
    bool marked;  // the package carries the UTF-8 mark (data `mark`)
    std::string mark;
    std::vector<std::pair<std::string, std::string>> files;   // package path (package's bytes), text
    std::vector<std::pair<std::string, std::string>> before;  // below the destination (UTF-8), text
    std::vector<ShortcutRecord> shortcuts;
    long long code;
    std::vector<std::pair<std::string, std::string>> after;  // every file below the destination (UTF-8), text
    std::vector<std::string> log;                            // "" not compared; "$D" the destination (UTF-8)
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

TS_SCENARIO(encoding_table) {
    const Case cases[] = {
        {"utf8", "enc-utf8 \xE9", "enc-utf8 é", true, "UTF-8",
         {{"été Ñandú.txt", "latin"},
          {kCyrillic + "\\" + kReport, "cyrillic"},
          {"Ελληνικά.txt", "greek"},
          {"中文\\件.txt", "cjk"},
          {"😀 smile.txt", "emoji"},
          {"Größe.txt", "umlaut"},
          {"жук.txt", "zhe"}},
         {},
         {{"<root>\\été Ñandú.txt", "Desktop and Start Menu Programs", "Группа 中文", "Отчёт 😀"},
          {"<root>\\" + kCyrillic + "\\" + kReport, "Desktop", "", "Документ"},
          {"<root>\\Größe.txt", "Desktop", "", "Größe"}},
         0,
         {{"été Ñandú.txt", "latin"},
          {kCyrillic + "/" + kReport, "cyrillic"},
          {"Ελληνικά.txt", "greek"},
          {"中文/件.txt", "cjk"},
          {"😀 smile.txt", "emoji"},
          {"Größe.txt", "umlaut"},
          {"жук.txt", "zhe"}},
         {"written\t$D\\été Ñandú.txt", "written\t$D\\" + kCyrillic + "\\" + kReport, "written\t$D\\Ελληνικά.txt",
          "written\t$D\\中文\\件.txt", "written\t$D\\😀 smile.txt", "written\t$D\\Größe.txt",
          "written\t$D\\жук.txt", "exit code\t0"}},
        // Past 260 characters from the first folder on; the existing file is replaced through a
        // work file beside it, in the same long folder.
        {"utf8_long", "enc-utf8_long", "enc-utf8_long", true, "UTF-8",
         {{kLongPath, "new long"}, {kLongFolder + "\\short.txt", "short"}},
         {{kLongPath, "old long"}},
         {},
         0,
         {{kLongFolder + "/" + kLongFolder + "/" + kLongFolder + "/" + kLongName, "new long"},
          {kLongFolder + "/short.txt", "short"}},
         {}},
        {"plain_1252", "enc-plain \xE9", "enc-plain é", false, "",
         {{"\xE9t\xE9 \xD1" "and\xFA.txt", "latin"}, {"Stra\xDF" "e\\\x80uro.txt", "euro"}},
         {},
         {},
         0,
         {{"été Ñandú.txt", "latin"}, {"Straße/€uro.txt", "euro"}},
         {}},
        {"damaged_mark", "enc-damaged_mark", "enc-damaged_mark", true, "UTF-16", {{"a.txt", "a"}, {"Отчёт.txt", "b"}}, {}, {}, 4, {},
         {"message\tThis package is damaged: its UTF8.PAK section cannot be read. Nothing can be extracted from it.",
          "exit code\t4"}},
    };
    std::ofstream expectations(context.outDir + "\\encoding_table.files", std::ios::binary);
    std::ofstream links(context.outDir + "\\encoding_table.links", std::ios::binary);
    CreateDirectoryA("C:\\enc-logs", nullptr);
    std::string failures;
    for (const Case& item : cases) {
        const std::string root = item.hostFolder;
        const std::string dest = std::string("C:\\") + item.folder, hostDest = "C:\\" + root;
        CreateDirectoryA(dest.c_str(), nullptr);
        for (const auto& [path, text] : item.before) PutFile(hostDest + "\\" + path, text);
        PackageMaker maker;
        maker.Settings(PackageSettings{});
        if (item.marked) maker.Raw("UTF8.PAK", item.mark);
        for (const auto& [path, text] : item.files) {
            // A marked package stores a name's 0xB6 (ö, ж, 件) as 0xFF; its member keeps the real name.
            const std::string stored = item.marked ? package::StoredSectionName(path) : path;
            maker.File({stored, text, MemberMethod::Lzh, 0x21210000, 0x20, path.substr(path.find_last_of('\\') + 1)});
        }
        if (!item.shortcuts.empty()) maker.Shortcuts(item.shortcuts);
        TProgram program(maker.Save(context, std::string("enc-") + item.name + ".exe"),
                         "/S /O=overwrite /LOG=C:\\enc-logs\\" + std::string(item.name) + ".log /D=" + dest);
        const DWORD code = program.WaitForExit();
        if (static_cast<long long>(code) != item.code)
            failures += std::string("\n") + item.name + ": exit code " + std::to_string(code) + " expected " +
                        std::to_string(item.code);
        if (!item.log.empty()) {
            std::string expected;
            for (const std::string& line : item.log) expected += Replace(line, "$D", hostDest) + "\r\n";
            const std::string log = ReadLogBody("C:\\enc-logs\\" + std::string(item.name) + ".log");
            if (log != expected) failures += std::string("\n") + item.name + ": log\n" + log + "expected\n" + expected;
        }
        expectations << "root\t" << root << "\n";
        for (const auto& [path, text] : item.after) expectations << "file\t" << root << "/" << path << "\t" << text << "\n";
        for (const ShortcutRecord& shortcut : item.shortcuts) {
            std::string target = hostDest + shortcut.target.substr(6);
            const std::string folder = target.substr(0, target.rfind('\\') + 1);
            // Wine 8's link writer keeps the target in the ANSI code page only (its working
            // folder in UTF-16): a target outside that code page is not compared here.
            if (target.find("Документы") != std::string::npos) target = "-";
            links << ShellFolder(CSIDL_DESKTOPDIRECTORY) << "\\" << shortcut.name << ".lnk|" << target << "|" << folder << "\n";
            if (shortcut.location.find("Start Menu Programs") != std::string::npos)
                links << ShellFolder(CSIDL_PROGRAMS) << "\\" << shortcut.group << "\\" << shortcut.name << ".lnk|" << target
                      << "|" << folder << "\n";
        }
    }
    TS_CHECK_EQ(failures, std::string(""));
}
