// The extraction run on packages made with the builder, driven as a user would: passwords,
// destination, name clashes, stop, shortcuts, open and run after, and hostile names.
#include <shlobj.h>

#include <fstream>
#include <functional>
#include <map>

#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;
using namespace extraction_test;

constexpr uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second / 2);
}

PackageSettings Settings(bool extractToTemp) {
    PackageSettings settings;
    settings.extractToTemp = extractToTemp;
    return settings;
}

std::string Repeated(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Text with little repetition, so that the LZH member holds real codes.
std::string Varied(size_t size) {
    std::string text;
    uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += "word" + std::to_string(state >> 20) + (state & 0x100 ? "\r\n" : " ");
    }
    return text.substr(0, size);
}

void PressExtract(TProgram& program) { Click(Child(program.WaitForMainWindow(), kBtnExtract)); }

// Waits until the window is gone or hidden.
void WaitGone(HWND window) {
    for (int i = 0; i < 600 && IsWindow(window) && IsWindowVisible(window); ++i) Sleep(50);
    TS_CHECK(!IsWindow(window) || !IsWindowVisible(window));
}

// The exit code: 0 every file written, 1 cancelled or stopped, 3 some files not written.
void ExpectEnd(TProgram& program, long long code = 0) {
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), code);
}

// The box at the end of a run that names each file not written with its reason, the first
// 20 of them, and counts the rest.
std::string NotWrittenText(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = "These files were not extracted:\r\n";
    for (size_t i = 0; i < files.size() && i < 20; ++i) text += "\r\n" + files[i].first + " - " + files[i].second;
    if (files.size() > 20) text += "\r\nand " + std::to_string(files.size() - 20) + " more files";
    return text;
}

// The box names each file by its path below `dest`, where the user looks for it.
void ExpectNotWrittenBox(TProgram& program, const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& dest) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& [file, reason] : files)
        named.push_back({file.rfind("<root>", 0) == 0 ? dest + file.substr(6) : file, reason});
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Warning"));
    TS_CHECK_EQ(box.text, NotWrittenText(named));
}

// The temporary folder's files, without the driver's own folder.
std::vector<std::string> TempFilesNow() {
    std::vector<std::string> files;
    for (const std::string& file : FilesBelow(TempFolder().substr(0, TempFolder().size() - 1)))
        if (file.rfind("tsgui\\", 0) != 0) files.push_back(file);
    return files;
}

void MakeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

}  // namespace

// Every kind of member into a chosen folder, after one cancelled try.
TS_SCENARIO(full_run) {
    const std::string dest = "C:\\dest-full";
    MakeFolder(dest);
    const PackageFile files[] = {
        {"readme.txt", "Read me first.\r\n", MemberMethod::Stored, Dos(2021, 6, 15, 10, 30, 20), 0x20},
        {"docs\\manual.txt", Repeated("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa manual\r\n", 200), MemberMethod::Rle,
         Dos(2019, 1, 2, 3, 4, 6), 0x21},
        {"docs\\img\\logo.bin", Varied(40000), MemberMethod::Lzh, Dos(2004, 12, 31, 23, 59, 58), 0x20},
        {"empty.txt", "", MemberMethod::Stored, Dos(2010, 7, 8, 9, 10, 12), 0x20},
    };
    PackageMaker maker;
    maker.Settings(Settings(false));
    for (const PackageFile& file : files) maker.File(file);
    const std::vector<std::string> tempBefore = TempFilesNow();
    TProgram program(maker.Save(context, "full.exe"));

    PressExtract(program);
    HWND dialog = WaitForCaption(program, "Choose Destination Folder");
    TS_CHECK_EQ(Join(ContentsRows(program, dialog)),
                std::string("readme.txt|<root>, manual.txt|docs, logo.bin|docs\\img, empty.txt|<root>"));
    Click(Child(dialog, kDestinationCancel));
    WaitGone(dialog);
    HWND main = program.WaitForMainWindow();
    TS_CHECK(IsWindowEnabled(main));
    TS_CHECK(IsWindowEnabled(Child(main, kBtnExtract)));
    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string(""));

    PressExtract(program);
    dialog = WaitForCaption(program, "Choose Destination Folder");
    Screenshot(dialog, "destination");
    ChooseFolder(program, dialog, "dest-full");
    ExpectEnd(program);

    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string("docs\\img\\logo.bin, docs\\manual.txt, empty.txt, readme.txt"));
    for (const PackageFile& file : files) {
        const std::string path = dest + "\\" + file.path;
        TS_CHECK_EQ(ReadFileText(path), file.data);
        TS_CHECK_EQ(static_cast<long long>(DosDate(path)), static_cast<long long>(file.fileDate));
        TS_CHECK_EQ(static_cast<long long>(Attributes(path) & 0x27), static_cast<long long>(file.attributes));
    }
    // Work files and anything else the run made in the temporary folder are gone.
    TS_CHECK_EQ(Join(TempFilesNow()), Join(tempBefore));
}

// A package mixing every method: the stored and coded methods of old beside zstd and LZMA
// (a program through the x86 branch filter, and an empty member), each file byte for byte.
TS_SCENARIO(every_method) {
    const std::string dest = "C:\\dest-methods";
    MakeFolder(dest);
    const PackageFile files[] = {
        {"stored.txt", "stored\r\n", MemberMethod::Stored},
        {"rle.txt", Repeated("rrrrrrrr x", 900), MemberMethod::Rle},
        {"lzh.bin", Varied(40000), MemberMethod::Lzh},
        {"zstd\\text.txt", Repeated("a line of a zstd member\r\n", 20000), MemberMethod::Zstd},
        {"zstd\\varied.bin", Varied(300000), MemberMethod::Zstd},
        {"lzma\\program.exe", SetupStandIn(), MemberMethod::Lzma},
        {"lzma\\text.txt", Repeated("a line of an LZMA member\r\n", 20000), MemberMethod::Lzma},
        {"lzma\\empty.txt", "", MemberMethod::Lzma},
    };
    PackageMaker maker;
    maker.Settings(Settings(false));
    for (const PackageFile& file : files) maker.File(file);
    TProgram program(maker.Save(context, "methods.exe"));
    PressExtract(program);
    HWND dialog = WaitForCaption(program, "Choose Destination Folder");
    ChooseFolder(program, dialog, "dest-methods");
    ExpectEnd(program);
    for (const PackageFile& file : files) TS_CHECK(ReadFileText(dest + "\\" + file.path) == file.data);
    TS_CHECK_EQ(FilesBelow(dest).size(), std::size(files));
}

// Blocks in the window: their files are listed one by one in the destination dialog, a clash
// on one of them is asked as for any file and its Cancel keeps the old file, and every other
// file of the blocks arrives byte for byte.
TS_SCENARIO(solid_blocks) {
    const std::string dest = "C:\\dest-blocks";
    MakeFolder(dest);
    WriteFileText(dest + "\\b.txt", "old b");
    const std::vector<PackageFile> zstd = {{"a.txt", Varied(50000), MemberMethod::Zstd},
                                           {"b.txt", Varied(60000), MemberMethod::Zstd},
                                           {"docs\\c.txt", Repeated("c line\r\n", 9000), MemberMethod::Zstd}};
    const std::vector<PackageFile> lzma = {{"bin\\setup.exe", SetupStandIn(), MemberMethod::Lzma},
                                           {"bin\\empty.txt", "", MemberMethod::Lzma},
                                           {"bin\\d.txt", Varied(70000), MemberMethod::Lzma}};
    PackageMaker maker;
    maker.Raw("UTF8.PAK", "UTF-8").Settings(Settings(false)).Block("<block>000001", zstd)
        .File({"plain.txt", "plain", MemberMethod::Stored}).Block("<block>000002", lzma);
    TProgram program(maker.Save(context, "blocks.exe"));
    PressExtract(program);
    HWND dialog = WaitForCaption(program, "Choose Destination Folder");
    TS_CHECK_EQ(Join(ContentsRows(program, dialog)),
                std::string("a.txt|<root>, b.txt|<root>, c.txt|docs, plain.txt|<root>, setup.exe|bin, empty.txt|bin, "
                            "d.txt|bin"));
    ChooseFolder(program, dialog, "dest-blocks");
    HWND clash = WaitForCaption(program, "Warning");
    TS_CHECK_EQ(Text(Child(clash, kLblName)), std::string("b.txt"));
    Click(Child(clash, kBtnCancel));
    WaitGone(clash);
    ExpectEnd(program);
    TS_CHECK_EQ(ReadFileText(dest + "\\b.txt"), std::string("old b"));
    for (const std::vector<PackageFile>* block : {&zstd, &lzma})
        for (const PackageFile& file : *block)
            if (file.path != "b.txt") TS_CHECK(ReadFileText(dest + "\\" + file.path) == file.data);
    TS_CHECK_EQ(ReadFileText(dest + "\\plain.txt"), std::string("plain"));
    TS_CHECK_EQ(FilesBelow(dest).size(), size_t(7));
}

// Into the temporary folder: no destination dialog, no question about the file already there.
TS_SCENARIO(extract_to_temp) {
    const std::string temp = TempFolder();
    WriteFileText(temp + "totemp-a.txt", "old a");
    PackageMaker maker;
    maker.Settings(Settings(true))
        .File({"totemp-a.txt", "new a", MemberMethod::Rle})
        .File({"totemp-sub\\b.txt", Varied(3000), MemberMethod::Lzh});
    const std::vector<std::string> tempBefore = TempFilesNow();
    TProgram program(maker.Save(context, "totemp.exe"));
    PressExtract(program);
    ExpectEnd(program);
    TS_CHECK_EQ(ReadFileText(temp + "totemp-a.txt"), std::string("new a"));
    TS_CHECK_EQ(ReadFileText(temp + "totemp-sub\\b.txt"), Varied(3000));
    TS_CHECK(!Exists(temp + "oldtotemp-a.txt"));
    std::vector<std::string> expected = tempBefore;
    expected.push_back("totemp-sub\\b.txt");
    std::sort(expected.begin(), expected.end());
    TS_CHECK_EQ(Join(TempFilesNow()), Join(expected));
}

// Close box and Cancel Extraction leave everything as it was; a wrong password is refused,
// the right one lets the run go on.
TS_SCENARIO(package_password) {
    const std::string temp = TempFolder();
    PackageMaker maker;
    maker.Passwords("Secret", {}).Settings(Settings(true)).File({"pp-file.txt", "protected by the package"});
    TProgram program(maker.Save(context, "pp.exe"));

    struct Refusal {
        const char* how;
        void (*refuse)(HWND dialog);
    } refusals[] = {
        {"close box", [](HWND dialog) { Close(dialog); }},
        {"Cancel Extraction", [](HWND dialog) { Click(Child(dialog, kPackagePassCancel)); }},
    };
    for (const Refusal& refusal : refusals) {
        PressExtract(program);
        HWND dialog = WaitForCaption(program, "Password Protection");
        refusal.refuse(dialog);
        WaitGone(dialog);
        HWND main = program.WaitForMainWindow();
        TS_CHECK(IsWindowEnabled(main));
        TS_CHECK(!Exists(temp + "pp-file.txt"));
        TS_CHECK(!HasCaption(program, "Operation In Progress"));
    }

    PressExtract(program);
    HWND dialog = WaitForCaption(program, "Password Protection");
    TypeAndPress(Child(dialog, kPackagePassEdit), "secret", Child(dialog, kPackagePassOk));
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Incorrect Password"));
    TS_CHECK_EQ(box.text, std::string("The password you have entered is incorrect! Please try again."));
    TS_CHECK(!Exists(temp + "pp-file.txt"));
    TypeAndPress(Child(dialog, kPackagePassEdit), "Secret", Child(dialog, kPackagePassOk));
    ExpectEnd(program);
    TS_CHECK_EQ(ReadFileText(temp + "pp-file.txt"), std::string("protected by the package"));
}

// Skip, right after wrong, close box; the first matching entry's password counts, in any
// letter case of the name; Overall moves only for the sections that passed.
TS_SCENARIO(file_passwords) {
    const std::string dest = "C:\\dest-pw";
    MakeFolder(dest);
    PackageMaker maker;
    maker.Passwords("", {{"<root>\\a.txt", "pa"}, {"<ROOT>\\SUB\\C.TXT", "pc"}, {"<root>\\sub\\c.txt", "other"},
                         {"<root>\\d.txt", "pd"}})
        .Settings(Settings(false))
        .File({"a.txt", "a"})
        .File({"b.txt", "b"})
        .File({"sub\\c.txt", "c", MemberMethod::Rle})
        .File({"d.txt", "d"})
        .File({"e.txt", "e"});
    TProgram program(maker.Save(context, "pw.exe"));
    PressExtract(program);
    ChooseFolder(program, WaitForCaption(program, "Choose Destination Folder"), "dest-pw");

    HWND progress = WaitForCaption(program, "Operation In Progress");
    HWND overall = Child(progress, kOverall);
    TS_CHECK_EQ(static_cast<long long>(SendMessageA(overall, PBM_GETRANGE, FALSE, 0)), 5LL);

    HWND dialog = WaitForCaption(program, "Password Protection");
    TS_CHECK_EQ(Text(Child(dialog, kLblFName)), std::string("C:\\dest-pw\\a.txt"));
    TS_CHECK_EQ(Text(Child(progress, kLblNow)), std::string("a.txt"));
    TS_CHECK_EQ(static_cast<long long>(ProgressPosition(overall)), 0LL);
    Screenshot(dialog, "file-password");
    Click(Child(dialog, kFilePassSkip));
    WaitGone(dialog);

    dialog = WaitForCaption(program, "Password Protection");
    TS_CHECK_EQ(Text(Child(dialog, kLblFName)), std::string("C:\\dest-pw\\sub\\c.txt"));
    TS_CHECK_EQ(static_cast<long long>(ProgressPosition(overall)), 1LL);
    TypeAndPress(Child(dialog, kFilePassEdit), "other", Child(dialog, kFilePassOk));
    TS_CHECK_EQ(AnswerNextMessageBox(program).caption, std::string("Incorrect Password"));
    TypeAndPress(Child(dialog, kFilePassEdit), "pc", Child(dialog, kFilePassOk));
    WaitGone(dialog);

    dialog = WaitForCaption(program, "Password Protection");
    TS_CHECK_EQ(Text(Child(dialog, kLblFName)), std::string("C:\\dest-pw\\d.txt"));
    TS_CHECK_EQ(static_cast<long long>(ProgressPosition(overall)), 2LL);
    Close(dialog);
    ExpectEnd(program);
    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string("b.txt, e.txt, sub\\c.txt"));
    TS_CHECK_EQ(ReadFileText(dest + "\\sub\\c.txt"), std::string("c"));
}

// One package, one clash per answer.
TS_SCENARIO(name_clash) {
    const std::string dest = "C:\\dest-clash";
    MakeFolder(dest);
    MakeFolder(dest + "\\sub");
    for (const char* name : {"r", "o", "c", "x", "e", "ro", "lk"})
        WriteFileText(dest + "\\" + name + ".txt", "old " + std::string(name));
    WriteFileText(dest + "\\sub\\s.txt", "old s");
    WriteFileText(dest + "\\olde.txt", "older e");
    SetFileAttributesA((dest + "\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // Wine run by root lets a read-only file be written; another program's open file is locked everywhere.
    HANDLE probe = CreateFileA((dest + "\\ro.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool readOnlyEnforced = probe == INVALID_HANDLE_VALUE;
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    HANDLE locked = CreateFileA((dest + "\\lk.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    TS_CHECK(locked != INVALID_HANDLE_VALUE);

    struct Clash {
        const char* path;  // below the destination
        const char* folder;
        void (*answer)(HWND dialog);
        const char* message;  // the message box that follows, if any
    } clashes[] = {
        {"r.txt", "C:\\dest-clash", [](HWND d) { Click(Child(d, kBtnRename)); }, nullptr},
        {"o.txt", "C:\\dest-clash", [](HWND d) { Click(Child(d, kBtnOverwrite)); }, nullptr},
        {"c.txt", "C:\\dest-clash", [](HWND d) { Click(Child(d, kBtnCancel)); }, nullptr},
        {"x.txt", "C:\\dest-clash", [](HWND d) { Close(d); }, nullptr},
        {"e.txt", "C:\\dest-clash", [](HWND d) { Click(Child(d, kBtnRename)); },
         "Unable to rename old file. Maybe another file named \"olde.txt\" already exists in the directory. This "
         "file will be skipepd."},
        {"ro.txt", "C:\\dest-clash", [](HWND d) { Click(Child(d, kBtnOverwrite)); }, nullptr},
        {"lk.txt", "C:\\dest-clash", [](HWND d) { Click(Child(d, kBtnOverwrite)); }, nullptr},
        {"sub\\s.txt", "C:\\dest-clash\\sub", [](HWND d) { Click(Child(d, kBtnOverwrite)); }, nullptr},
    };
    PackageMaker maker;
    maker.Settings(Settings(false));
    for (const Clash& clash : clashes) {
        std::string name = std::string(clash.path).substr(std::string(clash.path).find_last_of('\\') + 1);
        maker.File({clash.path, "new " + name.substr(0, name.size() - 4), MemberMethod::Rle});
    }
    TProgram program(maker.Save(context, "clash.exe"));
    PressExtract(program);
    ChooseFolder(program, WaitForCaption(program, "Choose Destination Folder"), "dest-clash");
    for (const Clash& clash : clashes) {
        HWND dialog = WaitForCaption(program, "Warning");
        std::string name = std::string(clash.path).substr(std::string(clash.path).find_last_of('\\') + 1);
        TS_CHECK_EQ(Text(Child(dialog, kLblName)), name);
        TS_CHECK_EQ(Text(Child(dialog, kLblDir)), std::string(clash.folder));
        if (&clash == &clashes[0]) Screenshot(dialog, "name-clash");
        clash.answer(dialog);
        WaitGone(dialog);
        if (clash.message) {
            TMessageBox box = AnswerNextMessageBox(program);
            TS_CHECK_EQ(box.caption, std::string("Warning"));
            TS_CHECK_EQ(box.text, std::string(clash.message));
        }
    }
    std::vector<std::pair<std::string, std::string>> notWritten = {
        {"<root>\\e.txt", "the old file could not be renamed"}};
    if (readOnlyEnforced) notWritten.push_back({"<root>\\ro.txt", "access denied"});
    notWritten.push_back({"<root>\\lk.txt", "access denied"});
    ExpectNotWrittenBox(program, notWritten, dest);
    ExpectEnd(program, 3);
    CloseHandle(locked);
    const std::pair<const char*, const char*> contents[] = {
        {"r.txt", "new r"},   {"oldr.txt", "old r"},   {"o.txt", "new o"},
        {"c.txt", "old c"},   {"x.txt", "old x"},      {"e.txt", "old e"},
        {"olde.txt", "older e"}, {"ro.txt", readOnlyEnforced ? "old ro" : "new ro"}, {"lk.txt", "old lk"},
        {"sub\\s.txt", "new s"},
    };
    for (const auto& [path, text] : contents) TS_CHECK_EQ(ReadFileText(dest + "\\" + path), std::string(text));
    TS_CHECK_EQ(static_cast<long long>(FilesBelow(dest).size()), static_cast<long long>(std::size(contents)));
}

// A section whose expansion fails is named in the box at the end and leaves no file; the
// others arrive.
TS_SCENARIO(damaged_section) {
    const std::string temp = TempFolder();
    ArchiveWriter badChecksum;
    ArchiveMemberSource member;
    member.name = "dm-2.txt";
    member.data = Varied(5000);
    member.method = MemberMethod::Lzh;
    badChecksum.Add(member).header.checksum ^= 0x55;
    ArchiveWriter badMethod;
    member.name = "dm-4.txt";
    member.method = MemberMethod::Stored;
    badMethod.Add(member);
    badMethod.SetCompressId("XYZ");
    PackageMaker maker;
    maker.Settings(Settings(true))
        .File({"dm-1.txt", "first"})
        .Raw("<root>\\dm-2.txt", badChecksum.Bytes())
        .File({"dm-3.txt", Varied(7000), MemberMethod::Lzh})
        .Raw("<root>\\dm-4.txt", badMethod.Bytes())
        .File({"dm-5.txt", "last", MemberMethod::Rle});
    TProgram program(maker.Save(context, "damaged.exe"));
    PressExtract(program);
    ExpectNotWrittenBox(program, {{"<root>\\dm-2.txt", "damaged in the package"},
                                  {"<root>\\dm-4.txt", "damaged in the package"}},
                        temp.substr(0, temp.size() - 1));
    ExpectEnd(program, 3);
    TS_CHECK_EQ(ReadFileText(temp + "dm-1.txt"), std::string("first"));
    TS_CHECK_EQ(ReadFileText(temp + "dm-3.txt"), Varied(7000));
    TS_CHECK_EQ(ReadFileText(temp + "dm-5.txt"), std::string("last"));
    TS_CHECK(!Exists(temp + "dm-2.txt"));
    TS_CHECK(!Exists(temp + "dm-4.txt"));
    for (const std::string& file : context.TempFiles(".tmp")) TS_CHECK(file.rfind("abc", 0) != 0);
}

// A Close click that reaches the window during the run stops it before the next file:
// nothing written, no shortcut, nothing opened or run.
TS_SCENARIO(stop_on_request) {
    const std::string temp = TempFolder();
    PackageSettings settings = Settings(true);
    settings.openAfter = "http://open.example/";
    settings.runAfter = true;
    settings.runAfterCommand = "http://run.example/";
    PackageMaker maker;
    maker.Settings(settings)
        .Shortcuts({{"<root>\\st-1.txt", "Desktop", "", "Stopped"}})
        .File({"st-1.txt", "one"})
        .File({"st-2.txt", "two"});
    TProgram program(maker.Save(context, "stop.exe"));
    HWND main = program.WaitForMainWindow();
    // Both clicks wait in the queue; the run lets the second one through before its first file.
    Click(Child(main, kBtnExtract));
    Click(Child(main, kBtnClose));
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Warning"));
    TS_CHECK_EQ(box.text, std::string("Stopped by user!"));
    ExpectEnd(program, 1);
    TS_CHECK(!Exists(temp + "st-1.txt"));
    TS_CHECK(!Exists(temp + "st-2.txt"));
    char desktop[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    TS_CHECK(!Exists(std::string(desktop) + "\\Stopped.lnk"));
    Sleep(500);  // a shell open, had there been one, would have reached the recorder by now
    TS_CHECK_EQ(Join(context.Opened()), std::string(""));
}

// The shortcut list travels through the program's folder and leaves nothing behind; the
// package's document is opened below the destination and its command is run unchanged.
TS_SCENARIO(shortcuts_open_run) {
    const std::string dest = "C:\\dest-sc";
    MakeFolder(dest);
    RegisterRecorderForExtension(".tsdoc");
    PackageSettings settings = Settings(false);
    settings.openAfter = "<root>\\docs\\guide.tsdoc";
    settings.runAfter = true;
    settings.runAfterCommand = "http://run.example/<root>/go";
    PackageMaker maker;
    maker.Settings(settings)
        .Shortcuts({{"<root>\\bin\\tool.exe", "Desktop", "", "Tool"},
                    {"<root>\\docs\\guide.tsdoc", "Start Menu Programs", "Acme\\Docs", "Guide"}})
        .File({"bin\\tool.exe", "MZ not really"})
        .File({"docs\\guide.tsdoc", "the guide"});
    TProgram program(maker.Save(context, "sc.exe"));
    PressExtract(program);
    ChooseFolder(program, WaitForCaption(program, "Choose Destination Folder"), "dest-sc");
    ExpectEnd(program);

    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string("bin\\tool.exe, docs\\guide.tsdoc"));
    TS_CHECK(!Exists(context.workDir + "\\shortcut.lst"));
    std::vector<std::string> opened = context.WaitForOpened(2);
    std::sort(opened.begin(), opened.end());
    TS_CHECK_EQ(Join(opened), std::string("C:\\dest-sc\\docs\\guide.tsdoc, http://run.example/<root>/go"));

    char desktop[MAX_PATH] = {}, programs[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs);
    const std::string links[][3] = {
        {std::string(desktop) + "\\Tool.lnk", "C:\\dest-sc\\bin\\tool.exe", "C:\\dest-sc\\bin\\"},
        {std::string(programs) + "\\Acme\\Docs\\Guide.lnk", "C:\\dest-sc\\docs\\guide.tsdoc", "C:\\dest-sc\\docs\\"},
    };
    // The script around the driver reads the links back with lnkinfo.
    std::ofstream expectations(context.outDir + "\\shortcuts_open_run.links", std::ios::binary);
    for (const auto& link : links) {
        TS_CHECK(Exists(link[0]));
        expectations << link[0] << "|" << link[1] << "|" << link[2] << "\n";
    }
}

// Names that lead out of the destination write nothing; the user hears of them once.
TS_SCENARIO(hostile_names) {
    const std::string root = "C:\\hostile", dest = root + "\\dest";
    MakeFolder(root);
    MakeFolder(dest);
    auto archive = [](const std::string& memberName, const std::string& data) {
        PackageFile file;
        file.memberName = memberName;
        file.data = data;
        return MemberArchive(file);
    };
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"<root>\\..\\escape1.txt", "escape1.txt"},
        {"<root>\\sub\\..\\..\\escape2.txt", "escape2.txt"},
        {"<root>\\sub/../../escape3.txt", "escape3.txt"},
        {"C:\\hostile\\escape4.txt", "escape4.txt"},
        {"\\hostile\\escape5.txt", "escape5.txt"},
        {"<root>\\C:\\hostile\\escape6.txt", "escape6.txt"},
        {"escape7.txt", "escape7.txt"},
        {"<root>\\CON", "CON"},
        {"<root>\\nul.txt", "nul.txt"},
        {"<root>\\member1.txt", "..\\escape8.txt"},
        {"<root>\\member2.txt", "\\hostile\\escape9.txt"},
        {"<root>\\member3.txt", "C:\\hostile\\escape10.txt"},
        {"SHORTCUT.PAK", "..\\escape11.lst"},
    };
    PackageMaker maker;
    maker.Settings(Settings(false)).File({"good.txt", "good"});
    for (const auto& [section, member] : hostile) maker.Raw(section, archive(member, "escaped"));
    maker.File({"sub\\good2.txt", "good too"});
    TProgram program(maker.Save(context, "hostile.exe"));
    PressExtract(program);
    ChooseFolder(program, WaitForCaption(program, "Choose Destination Folder"), "hostile\\dest");

    std::vector<std::pair<std::string, std::string>> refused;
    for (const auto& entry : hostile) refused.push_back({entry.first, "leads outside the destination"});
    ExpectNotWrittenBox(program, refused, dest);
    ExpectEnd(program, 3);

    TS_CHECK_EQ(Join(FilesBelow(root)), std::string("dest\\good.txt, dest\\sub\\good2.txt"));
    // The other places the names point at: the root of the drive, the program's folder and its parent.
    for (const std::string& file : FilesBelow(TempFolder().substr(0, TempFolder().size() - 1)))
        TS_CHECK(file.find("escape") == std::string::npos);
    for (int n = 1; n <= 11; ++n) TS_CHECK(!Exists("C:\\escape" + std::to_string(n) + ".txt"));
}

namespace {

HANDLE lockedFile = INVALID_HANDLE_VALUE;  // held by the driver while the locked-file case runs

// Every file below a folder with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& file : FilesBelow(folder)) contents[file] = ReadFileText(folder + "\\" + file);
    return contents;
}

std::string Flat(const std::map<std::string, std::string>& contents) {
    std::string text;
    for (const auto& [file, bytes] : contents) text += file + "=" + std::to_string(bytes.size()) + ":" + bytes.substr(0, 40) + "; ";
    return text;
}

void DamageChecksum(EncodedMember& member) { member.header.checksum ^= 0x55; }
void CutShort(EncodedMember& member) { member.stored.resize(member.stored.size() / 2); }

std::string DamagedArchive(const std::string& name, const std::string& data, MemberMethod method,
                           void (*damage)(EncodedMember&)) {
    ArchiveWriter writer;
    ArchiveMemberSource member;
    member.name = name;
    member.data = data;
    member.method = method;
    damage(writer.Add(member));
    return writer.Bytes();
}

// 64 bytes of LZH data that declare a file of 2 GB: the data end long before that.
std::string AmplifiedArchive(const std::string& name) {
    return DamagedArchive(name, "x", MemberMethod::Lzh, [](EncodedMember& m) {
        m.stored.clear();
        for (uint32_t i = 0; i < 64; ++i) m.stored += static_cast<char>((i * 131 + 17) ^ (i >> 2));
        m.header.storedSize = 64;
        m.header.expandedSize = 0x7FFFFFFF;
    });
}

void UnderDeclare(EncodedMember& member) { member.header.expandedSize /= 2; }

// An LZH member whose stored data go on past what it decodes, with a whole member entry of
// the same name there: listing seeks over the stored size and sees one member; an expander
// that read on where the decoder stopped would write the hidden one over it.
std::string HiddenMemberArchive(const std::string& name, const std::string& listed, const std::string& hidden) {
    ArchiveWriter hiding;
    hiding.Add({name, hidden});
    const std::string hiddenEntry = hiding.Bytes().substr(archive_format::kArchiveHeaderSize);
    ArchiveWriter writer;
    ArchiveMemberSource member{name, listed};
    member.method = MemberMethod::Lzh;
    EncodedMember& encoded = writer.Add(member);
    // The decoder takes its data a block of 8192 bytes at a time: the entry starts where the first block ends.
    encoded.stored += std::string(8192 - encoded.stored.size(), '\0') + hiddenEntry;
    encoded.header.storedSize = static_cast<int32_t>(encoded.stored.size());
    writer.SetTotalSize(0x7FFFFFFF);
    return writer.Bytes();
}

// 30,000 start words one after the other (120 KB) after the last section, and one terminator.
constexpr int kTailWords = 30000;
std::string StartWordTail() {
    std::string tail;
    for (int i = 0; i < kTailWords; ++i) tail += "SO!#";
    return tail + "\xB6";
}

// Each start word of the tail is a section, none of them a package file: the name of one is
// the start words after it, when they end within the name bound (1,024 bytes), else empty. The
// last two lie in the file's last 10 bytes, where no start word counts.
std::vector<std::pair<std::string, std::string>> StartWordTailRefusals() {
    std::vector<std::pair<std::string, std::string>> refused;
    for (int after = kTailWords - 1; after >= 2; --after) {
        std::string name;
        if (after * 4 <= 1024)
            for (int i = 0; i < after; ++i) name += "SO!#";
        refused.push_back({name, "leads outside the destination"});
    }
    return refused;
}

}  // namespace

// Faults the run cannot get past, and hostile packages, one package each. Each file not
// written is named with its reason in one box at the end and the run ends with 3; the good
// files arrive; what stood at the destination stays byte for byte; the package's folder and
// the temporary folder end as they began. Where a package asks for far more memory than it
// holds, the program's peak working set is read at that box. C:\ts-small-disk (1 MB) and
// C:\ts-read-only are made by run-scenario.sh, which needs root; without them their cases
// are skipped with a message.
TS_SCENARIO(files_not_written) {
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Fault {
        const char* title;
        const char* folder;                         // the destination, below C:\ .
        bool (*prepare)(const std::string& dest);   // false: the case cannot be set up here
        void (*build)(PackageMaker& maker);
        const char* overwrite;                      // the file whose name clash is answered Overwrite
        Files notWritten;
        Files written;                              // path below the destination, bytes
        long long code;
        uint64_t mostMemory = 0;                    // bytes of peak working set; 0: not looked at
        bool noRoom = false;                        // the files do not fit: nothing written, one box
    } faults[] = {
        {"a folder in the way", "nw-folder",
         [](const std::string& dest) {
             MakeFolder(dest);
             MakeFolder(dest + "\\in-the-way.txt");
             WriteFileText(dest + "\\in-the-way.txt\\inside.txt", "user's");
             return true;
         },
         [](PackageMaker& m) { m.File({"good.txt", "good"}).File({"in-the-way.txt", "new"}).File({"sub\\good2.txt", "good2"}); },
         nullptr, {{"<root>\\in-the-way.txt", "a folder of that name is in the way"}},
         {{"good.txt", "good"}, {"sub\\good2.txt", "good2"}}, 3},
        {"a locked file", "nw-locked",
         [](const std::string& dest) {
             MakeFolder(dest);
             WriteFileText(dest + "\\locked.txt", "old locked");
             // Another program reads it and lets nobody write it meanwhile.
             lockedFile = CreateFileA((dest + "\\locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
             return lockedFile != INVALID_HANDLE_VALUE;
         },
         [](PackageMaker& m) { m.File({"locked.txt", "new locked", MemberMethod::Rle}).File({"good.txt", "good"}); },
         "locked.txt", {{"<root>\\locked.txt", "access denied"}}, {{"good.txt", "good"}}, 3},
        {"a read-only file the system refuses to write", "ts-read-only",
         [](const std::string& dest) {
             HANDLE probe = CreateFileA((dest + "\\ro.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             if (probe == INVALID_HANDLE_VALUE) return Exists(dest + "\\ro.txt");
             CloseHandle(probe);
             return false;
         },
         [](PackageMaker& m) { m.File({"ro.txt", "new ro"}).File({"new.txt", "new"}).File({"sub\\x.txt", "x"}); },
         "ro.txt",
         {{"<root>\\ro.txt", "access denied"}, {"<root>\\new.txt", "access denied"},
          {"<root>\\sub\\x.txt", "its folder cannot be made"}},
         {}, 3},
        {"a full disk", "ts-small-disk", [](const std::string& dest) { return Exists(dest); },
         [](PackageMaker& m) {
             m.File({"good.txt", "good"}).File({"big.bin", Varied(3000000)}).File({"after.txt", "after", MemberMethod::Lzh});
         },
         nullptr, {}, {}, 3, 0, true},
        {"a stored member that ends early", "nw-stored",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) {
             m.File({"good.txt", "good"}).Raw("<root>\\stored.txt", DamagedArchive("stored.txt", Varied(5000), MemberMethod::Stored, CutShort));
         },
         nullptr, {{"<root>\\stored.txt", "damaged in the package"}}, {{"good.txt", "good"}}, 3},
        {"an RLE member with a bad checksum", "nw-rle",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) {
             m.Raw("<root>\\rle.txt", DamagedArchive("rle.txt", Repeated("rrrrrrrr x", 900), MemberMethod::Rle, DamageChecksum))
                 .File({"good.txt", "good"});
         },
         nullptr, {{"<root>\\rle.txt", "damaged in the package"}}, {{"good.txt", "good"}}, 3},
        {"an LZH member with a bad checksum over an existing file", "nw-lzh",
         [](const std::string& dest) {
             MakeFolder(dest);
             WriteFileText(dest + "\\lzh.txt", "the user's own lzh.txt");
             return true;
         },
         [](PackageMaker& m) {
             m.File({"good.txt", "good"}).Raw("<root>\\lzh.txt", DamagedArchive("lzh.txt", Varied(30000), MemberMethod::Lzh, DamageChecksum));
         },
         "lzh.txt", {{"<root>\\lzh.txt", "damaged in the package"}}, {{"good.txt", "good"}}, 3},
        {"a file and a folder of the same name", "nw-same",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) { m.File({"a", "file a"}).File({"a\\a.txt", "below a"}).File({"z.txt", "z"}); },
         nullptr, {{"<root>\\a\\a.txt", "its folder cannot be made"}}, {{"a", "file a"}, {"z.txt", "z"}}, 3},
        {"a folder name the system rejects, a path past its limit", "nw-names",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) {
             m.File({"what?\\x.txt", "x"}).File({std::string(256, 'p') + "\\long.txt", "long"}).File({"z.txt", "z"});
         },
         nullptr,
         {{"<root>\\what?\\x.txt", "its folder cannot be made"},
          {"<root>\\" + std::string(256, 'p') + "\\long.txt", "the path is too long"}},
         {{"z.txt", "z"}}, 3},
        {"a shortcut list named like a file beside the package", "nw-list",
         [](const std::string& dest) {
             MakeFolder(dest);
             WriteFileText(TempFolder() + "tsgui\\notes.txt", "the user's notes beside the package");
             return true;
         },
         [](PackageMaker& m) {
             ArchiveMemberSource list;
             list.name = "notes.txt";
             list.data = "<root>\\good.txt\r\nDesktop\r\n\r\nListed\r\n";
             m.Raw("SHORTCUT.PAK", SingleMemberArchive(list)).File({"good.txt", "good"});
         },
         nullptr, {}, {{"good.txt", "good"}}, 0},
        {"a member that declares 2 GB in 64 bytes, one that holds more than it declares", "nw-amplified",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) {
             m.File({"good.txt", "good"})
                 .Raw("<root>\\huge.bin", AmplifiedArchive("huge.bin"))
                 .Raw("<root>\\under.txt", DamagedArchive("under.txt", Repeated("rrrrrrrr x", 900), MemberMethod::Rle, UnderDeclare));
         },
         nullptr, {{"<root>\\huge.bin", "damaged in the package"}, {"<root>\\under.txt", "damaged in the package"}},
         {{"good.txt", "good"}}, 3, uint64_t{256} << 20},
        {"zstd and LZMA members cut short, damaged, declaring 2 GB", "nw-methods",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) {
             m.File({"good-zstd.txt", Repeated("good zstd ", 5000), MemberMethod::Zstd})
                 .Raw("<root>\\zstd-cut.bin", DamagedArchive("zstd-cut.bin", Varied(200000), MemberMethod::Zstd, CutShort))
                 .Raw("<root>\\zstd-huge.bin", DamagedArchive("zstd-huge.bin", Varied(2000), MemberMethod::Zstd,
                                                               [](EncodedMember& e) { e.header.expandedSize = 0x7FFFFFFF; }))
                 .File({"good-lzma.txt", Repeated("good lzma ", 5000), MemberMethod::Lzma})
                 .Raw("<root>\\lzma-flipped.bin", DamagedArchive("lzma-flipped.bin", Varied(200000), MemberMethod::Lzma,
                                                                  [](EncodedMember& e) { e.stored[e.stored.size() / 2] ^= 0x55; }))
                 .Raw("<root>\\lzma-sum.bin", DamagedArchive("lzma-sum.bin", Varied(20000), MemberMethod::Lzma, DamageChecksum));
         },
         nullptr,
         {{"<root>\\zstd-cut.bin", "damaged in the package"},
          {"<root>\\zstd-huge.bin", "damaged in the package"},
          {"<root>\\lzma-flipped.bin", "damaged in the package"},
          {"<root>\\lzma-sum.bin", "damaged in the package"}},
         {{"good-lzma.txt", Repeated("good lzma ", 5000)}, {"good-zstd.txt", Repeated("good zstd ", 5000)}}, 3,
         uint64_t{256} << 20},
        {"a member hidden in the stored data of the listed one", "nw-hidden",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) {
             m.Raw("<root>\\listed.txt", HiddenMemberArchive("listed.txt", "the listed member", "the hidden member"))
                 .File({"good.txt", "good"});
         },
         nullptr, {}, {{"good.txt", "good"}, {"listed.txt", "the listed member"}}, 0},
        {"a tail of 30,000 start words after the last section", "nw-tail",
         [](const std::string& dest) {
             MakeFolder(dest);
             return true;
         },
         [](PackageMaker& m) { m.File({"good.txt", "good"}).Tail(StartWordTail()); },
         nullptr, StartWordTailRefusals(), {{"good.txt", "good"}}, 3},
    };
    int number = 0;
    for (const Fault& fault : faults) {
        ++number;
        const std::string dest = std::string("C:\\") + fault.folder;
        if (!fault.prepare(dest)) {
            std::printf("skipped \"%s\": %s cannot be made here\n", fault.title, dest.c_str());
            continue;
        }
        std::printf("case \"%s\"\n", fault.title);
        PackageMaker maker;
        maker.Settings(Settings(false));
        fault.build(maker);
        const std::string package = maker.Save(context, "nw-" + std::to_string(number) + ".exe");
        const std::map<std::string, std::string> before = Contents(dest);
        const std::map<std::string, std::string> besidePackage = Contents(context.workDir);
        const std::vector<std::string> tempBefore = TempFilesNow();
        {
            TProgram program(package);
            PressExtract(program);
            ChooseFolder(program, WaitForCaption(program, "Choose Destination Folder"), fault.folder);
            if (fault.overwrite) {
                HWND dialog = WaitForCaption(program, "Warning");
                TS_CHECK_EQ(Text(Child(dialog, kLblName)), std::string(fault.overwrite));
                Click(Child(dialog, kBtnOverwrite));
                WaitGone(dialog);
            }
            if (fault.mostMemory != 0) {
                program.WaitForMessageBox();
                const uint64_t peak = PeakWorkingSet(program);
                std::printf("  peak working set at the box: %llu KB\n", static_cast<unsigned long long>(peak >> 10));
                TS_CHECK(peak != 0);
                TS_CHECK(peak <= fault.mostMemory);
            }
            if (fault.noRoom) {
                // Nothing is written when the files do not fit: the box says how much they need.
                TMessageBox box = AnswerNextMessageBox(program);
                const std::string start = "There is not enough free space for the files of this package: they "
                                          "need 2.9 MB, and " + dest + " has ";
                TS_CHECK_EQ(box.text.substr(0, start.size()), start);
                TS_CHECK(box.text.size() > start.size() &&
                         box.text.substr(box.text.size() - 27) == " free. Nothing was written.");
            }
            if (!fault.notWritten.empty()) ExpectNotWrittenBox(program, fault.notWritten, dest);
            ExpectEnd(program, fault.code);
        }
        if (lockedFile != INVALID_HANDLE_VALUE) CloseHandle(lockedFile);
        lockedFile = INVALID_HANDLE_VALUE;
        std::map<std::string, std::string> expected = before;
        for (const auto& [path, bytes] : fault.written) expected[path] = bytes;
        TS_CHECK_EQ(Flat(Contents(dest)), Flat(expected));
        TS_CHECK_EQ(Flat(Contents(context.workDir)), Flat(besidePackage));
        TS_CHECK_EQ(Join(TempFilesNow()), Join(tempBefore));
    }
}

// The progress dialog's Cancel button stops the run before the next file, as the Close
// button does: the file being written arrives, no later one; the stop message, then exit 1.
TS_SCENARIO(stop_by_cancel) {
    const std::string dest = "C:\\dest-cancel";
    MakeFolder(dest);
    PackageSettings settings = Settings(false);
    settings.runAfter = true;
    settings.runAfterCommand = "http://run.example/";
    PackageMaker maker;
    maker.Settings(settings)
        .Passwords("", {{"<root>\\b.txt", "pb"}})
        .Shortcuts({{"<root>\\a.txt", "Desktop", "", "Cancelled"}})
        .File({"a.txt", "a"})
        .File({"b.txt", "b"})
        .File({"c.txt", "c"});
    const std::vector<std::string> tempBefore = TempFilesNow();
    TProgram program(maker.Save(context, "cancel.exe"));
    PressExtract(program);
    ChooseFolder(program, WaitForCaption(program, "Choose Destination Folder"), "dest-cancel");
    HWND progress = WaitForCaption(program, "Operation In Progress");
    HWND cancel = Child(progress, kProceedCancel);
    TS_CHECK_EQ(Text(cancel), std::string("Cancel"));
    // The run waits at b.txt's password: the click is handled there, the password then typed.
    HWND dialog = WaitForCaption(program, "Password Protection");
    Click(cancel);
    TypeAndPress(Child(dialog, kFilePassEdit), "pb", Child(dialog, kFilePassOk));
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Warning"));
    TS_CHECK_EQ(box.text, std::string("Stopped by user!"));
    ExpectEnd(program, 1);
    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string("a.txt"));
    char desktop[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    TS_CHECK(!Exists(std::string(desktop) + "\\Cancelled.lnk"));
    TS_CHECK_EQ(Join(TempFilesNow()), Join(tempBefore));
    Sleep(500);  // a shell open, had there been one, would have reached the recorder by now
    TS_CHECK_EQ(Join(context.Opened()), std::string(""));
}
