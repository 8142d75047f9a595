// Unattended starts: the switches answer every question, a silent run shows no window of the
// process at any moment, the log holds one line a file and the exit code, and a bad command
// line ends with 2. One table: each case a package, what lies at the destination before,
// the switches, and what must come out.
#include <functional>
#include <set>

#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;
using namespace extraction_test;

struct Watched {
    DWORD code = 0;
    std::set<std::string> visible;  // "class|caption" of every window of the process ever seen visible
};

struct WatchTarget {
    DWORD processId;
    std::set<std::string>* visible;
};

BOOL CALLBACK NoteVisible(HWND window, LPARAM param) {
    auto* target = reinterpret_cast<WatchTarget*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == target->processId && IsWindowVisible(window)) {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        target->visible->insert(std::string(name) + "|" + Text(window));
    }
    return TRUE;
}

// Starts the program suspended, so that the window list is watched from its first instruction
// to its end.
Watched RunWatched(const std::string& program, const std::string& arguments) {
    std::string line = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &info))
        throw Failure("cannot start " + program);
    Watched watched;
    WatchTarget target{info.dwProcessId, &watched.visible};
    ResumeThread(info.hThread);
    bool ended = false;
    for (int round = 0; round < 60000 && !ended; ++round) {
        EnumWindows(NoteVisible, reinterpret_cast<LPARAM>(&target));
        ended = WaitForSingleObject(info.hProcess, 1) == WAIT_OBJECT_0;
    }
    if (!ended) TerminateProcess(info.hProcess, 99);
    GetExitCodeProcess(info.hProcess, &watched.code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    TS_CHECK(ended);
    return watched;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void MakeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

const std::string kLogs = "C:\\un-logs\\";

struct Case {
    const char* name;
    std::function<void(PackageMaker&)> package;
    std::vector<std::pair<std::string, std::string>> before;  // file below the destination, its text
    std::string passwords;                                    // "": no passwords file
    std::string switches;  // "$D" stands for the destination, "$P" for the passwords file, "$L" for the log
    long long code;
    std::vector<std::pair<std::string, std::string>> after;  // every file below the destination, its text
    std::vector<std::string> log;                            // "$D" stands for the destination
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void TwoFiles(PackageMaker& maker) {
    maker.Settings(PackageSettings{}).File({"a.txt", "new a"}).File({"sub\\b.txt", "new b"});
}

void Protected(PackageMaker& maker) {
    maker.Settings(PackageSettings{})
        .Passwords("Secret", {{"<root>\\a.txt", "pa"}})
        .File({"a.txt", "new a"})
        .File({"sub\\b.txt", "new b"});
}

// A package with the UTF-8 mark whose names spell devices with superscript digits, which the
// system takes for COM1 and LPT2 whatever the folder.
void SuperscriptDevices(PackageMaker& maker) {
    maker.Raw("UTF8.PAK", "UTF-8").Settings(PackageSettings{}).File({"COM\xC2\xB9", "com"})
        .File({"LPT\xC2\xB2.txt", "lpt"}).File({"ok.txt", "ok"});
}

// Shortcuts the runtime cannot make as named; the file is written all the same.
void RefusedShortcuts(PackageMaker& maker) {
    maker.Settings(PackageSettings{})
        .File({"a.txt", "new a"})
        .Shortcuts({{"<root>\\a.txt", "Desktop", "", "a:b"}, {"<root>\\a.txt", "Desktop", "", "sub\\inner"},
                    {"<root>\\a.txt", "Start Menu Programs", "..\\..\\x", "Tool"}});
}

// Its settings section is no archive: the package cannot be read whole.
void DamagedSettings(PackageMaker& maker) {
    maker.Raw("INFO.PAK", "not an archive at all").File({"a.txt", "new a"});
}

// Text with little repetition, which a stream cannot shrink to nothing.
std::string Varied(size_t size, uint32_t state) {
    std::string text;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += "word" + std::to_string(state >> 20) + (state & 0x100 ? "\r\n" : " ");
    }
    return text.substr(0, size);
}

// Files of one block each: a zstd block of three files, and an LZMA block of three.
std::vector<PackageFile> BlockFiles(MemberMethod method) {
    const std::string prefix = method == MemberMethod::Zstd ? "z" : "l";
    return {{prefix + "-a.txt", "new a", method}, {"sub\\" + prefix + "-b.txt", Varied(200000, 1), method},
            {prefix + "-c.bin", Varied(200000, 2), method}};
}

void Blocks(PackageMaker& maker) {
    maker.Raw("UTF8.PAK", "UTF-8").Settings(PackageSettings{})
        .Block("<block>000001", BlockFiles(MemberMethod::Zstd)).File({"plain.txt", "plain"})
        .Block("<block>000002", BlockFiles(MemberMethod::Lzma));
}

void ProtectedInBlock(PackageMaker& maker) {
    maker.Raw("UTF8.PAK", "UTF-8").Settings(PackageSettings{})
        .Passwords("Secret", {{"<root>\\sub\\z-b.txt", "pb"}}).Block("<block>000001", BlockFiles(MemberMethod::Zstd));
}

// A file whose name leads out of the destination sits between two good ones.
void RefusedInBlock(PackageMaker& maker) {
    std::vector<PackageFile> files = BlockFiles(MemberMethod::Zstd);
    files[1].path = "..\\evil.txt";
    maker.Raw("UTF8.PAK", "UTF-8").Settings(PackageSettings{}).Block("<block>000001", files);
}

// The LZMA block's stream cut after its first file: the rest of it is gone.
void DamagedBlock(PackageMaker& maker) {
    maker.Raw("UTF8.PAK", "UTF-8").Settings(PackageSettings{})
        .Block("<block>000001", BlockFiles(MemberMethod::Lzma), [](std::string& stream) { stream.resize(stream.size() * 2 / 5); })
        .File({"plain.txt", "plain"});
}

}  // namespace

TS_SCENARIO(unattended_table) {
    MakeFolder("C:\\un-logs");
    const std::string written = "written\t$D\\";
    const Case cases[] = {
        {"silent", TwoFiles, {}, "", "/S /LOG=$L /D=$D", 0,
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"rename_default", TwoFiles, {{"a.txt", "old a"}}, "", "/S /LOG=$L /D=$D", 0,
         {{"a.txt", "new a"}, {"olda.txt", "old a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"rename", TwoFiles, {{"a.txt", "old a"}}, "", "/s /o=RENAME /LOG=$L /D=$D", 0,
         {{"a.txt", "new a"}, {"olda.txt", "old a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"overwrite", TwoFiles, {{"a.txt", "old a"}}, "", "/S /O=overwrite /LOG=$L /D=$D", 0,
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"skip", TwoFiles, {{"a.txt", "old a"}}, "", "/S /O=skip /LOG=$L /D=$D", 0,
         {{"a.txt", "old a"}, {"sub\\b.txt", "new b"}},
         {"skipped\t$D\\a.txt\ta file of that name is there", written + "sub\\b.txt", "exit code\t0"}},
        {"passwords_right", Protected, {}, "wrong\r\nSecret\r\npa\r\n", "/S /PASSWORDS=$P /LOG=$L /D=$D", 0,
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"passwords_wrong", Protected, {}, "secret\r\npa", "/S /PASSWORDS=$P /LOG=$L /D=$D", 5, {},
         {"message\tThe package password is not in the passwords file.", "exit code\t5"}},
        {"passwords_none", Protected, {}, "", "/S /LOG=$L /D=$D", 5, {},
         {"message\tThe package needs a password, and no passwords file was given: start it with /PASSWORDS=FILE.",
          "exit code\t5"}},
        {"file_password_missing", Protected, {}, "Secret", "/S /PASSWORDS=$P /LOG=$L /D=$D", 3,
         {{"sub\\b.txt", "new b"}},
         {"skipped\t$D\\a.txt\tits password was not given", written + "sub\\b.txt",
          "message\tSome files were skipped: their passwords are not in the passwords file.", "exit code\t3"}},
        {"blanks_unquoted", TwoFiles, {}, "", "/LOG=$L /S /D=$D", 0,
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"blanks_quoted", TwoFiles, {}, "", "\"/D=$D\" /S /LOG=$L", 0,
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {written + "a.txt", written + "sub\\b.txt", "exit code\t0"}},
        {"no_destination", TwoFiles, {}, "", "/S /LOG=$L", 2, {},
         {"message\tThe switch /S needs /D=FOLDER: this package does not extract to the temporary folder.",
          "exit code\t2"}},
        {"damaged", DamagedSettings, {}, "", "/S /LOG=$L /D=$D", 4, {},
         {"message\tCan't recognize compressed file header.",
          "message\tThis package is damaged: its INFO.PAK section cannot be read. Nothing can be extracted from it.",
          "exit code\t4"}},
        {"unknown_switch", TwoFiles, {}, "", "/S /LOG=$L /X /D=$D", 2, {}, {}},
        {"malformed", TwoFiles, {}, "", "/S /LOG=$L /O=maybe /D=$D", 2, {}, {}},
        {"twice", TwoFiles, {}, "", "/S /s /LOG=$L /D=$D", 2, {}, {}},
        {"no_passwords_file", TwoFiles, {}, "", "/S /PASSWORDS=C:\\un-logs\\missing.txt /LOG=$L /D=$D", 2, {}, {}},
        // The log is never opened on the passwords file, by its own name or another spelling.
        {"log_on_passwords", Protected, {{"p.txt", "Secret\r\npa\r\n"}}, "", "/S /PASSWORDS=$D\\p.txt /LOG=$D\\p.txt /D=$D", 2,
         {{"p.txt", "Secret\r\npa\r\n"}}, {}},
        {"log_on_passwords_other_case", Protected, {{"p.txt", "Secret\r\npa\r\n"}}, "",
         "/S /PASSWORDS=$D\\p.txt /LOG=$D\\.\\P.TXT /D=$D", 2, {{"p.txt", "Secret\r\npa\r\n"}}, {}},
        {"passwords_file_too_large", Protected, {}, "Secret\r\npa\r\n" + std::string(4 * 1024 * 1024, 'x'),
         "/S /PASSWORDS=$P /LOG=$L /D=$D", 2, {}, {}},
        {"superscript_devices", SuperscriptDevices, {}, "", "/S /LOG=$L /D=$D", 3, {{"ok.txt", "ok"}},
         {"not written\t$D\\COM\xC2\xB9\tleads outside the destination",
          "not written\t$D\\LPT\xC2\xB2.txt\tleads outside the destination", written + "ok.txt",
          // the box's lines, one line of the log
          "message\tThese files were not extracted:    $D\\COM\xC2\xB9 - leads outside the destination  "
          "$D\\LPT\xC2\xB2.txt - leads outside the destination",
          "exit code\t3"}},
        {"shortcuts_refused", RefusedShortcuts, {}, "", "/S /LOG=$L /D=$D", 0, {{"a.txt", "new a"}},
         {written + "a.txt",
          "message\tThe shortcut \"a:b\" was not made: the link name holds a colon (a drive or a stream).",
          "message\tThe shortcut \"sub\\inner\" was not made: the link name holds a separator: a group is given apart.",
          "message\tThe shortcut \"Tool\" was not made: the group leads out of the Start menu's Programs folder.",
          "exit code\t0"}},
    };
    const std::string b200 = Varied(200000, 1), c200 = Varied(200000, 2);
    const Case blockCases[] = {
        {"solid", Blocks, {{"z-a.txt", "old a"}}, "", "/S /O=skip /LOG=$L /D=$D", 0,
         {{"l-a.txt", "new a"}, {"l-c.bin", c200}, {"plain.txt", "plain"}, {"sub\\l-b.txt", b200},
          {"sub\\z-b.txt", b200}, {"z-a.txt", "old a"}, {"z-c.bin", c200}},
         {"skipped\t$D\\z-a.txt\ta file of that name is there", written + "sub\\z-b.txt", written + "z-c.bin",
          written + "plain.txt", written + "l-a.txt", written + "sub\\l-b.txt", written + "l-c.bin", "exit code\t0"}},
        {"solid_password_missing", ProtectedInBlock, {}, "Secret", "/S /PASSWORDS=$P /LOG=$L /D=$D", 3,
         {{"z-a.txt", "new a"}, {"z-c.bin", c200}},
         {written + "z-a.txt", "skipped\t$D\\sub\\z-b.txt\tits password was not given", written + "z-c.bin",
          "message\tSome files were skipped: their passwords are not in the passwords file.", "exit code\t3"}},
        {"solid_refused", RefusedInBlock, {}, "", "/S /LOG=$L /D=$D", 3, {{"z-a.txt", "new a"}, {"z-c.bin", c200}},
         {written + "z-a.txt", "not written\t$D\\..\\evil.txt\tleads outside the destination", written + "z-c.bin",
          "message\tThese files were not extracted:    $D\\..\\evil.txt - leads outside the destination",
          "exit code\t3"}},
        {"solid_damaged", DamagedBlock, {}, "", "/S /LOG=$L /D=$D", 3, {{"l-a.txt", "new a"}, {"plain.txt", "plain"}},
         {written + "l-a.txt", "not written\t$D\\sub\\l-b.txt\tdamaged in the package",
          "not written\t$D\\l-c.bin\tdamaged in the package", written + "plain.txt",
          "message\tThese files were not extracted:    $D\\sub\\l-b.txt - damaged in the package  "
          "$D\\l-c.bin - damaged in the package",
          "exit code\t3"}},
    };
    std::vector<const Case*> all;
    for (const Case& item : cases) all.push_back(&item);
    for (const Case& item : blockCases) all.push_back(&item);
    std::string failures;
    for (const Case* entry : all) {
        const Case& item = *entry;
        const std::string name = item.name;
        const bool blanks = name.rfind("blanks", 0) == 0;
        const std::string dest = std::string("C:\\un-") + (blanks ? "with blanks " + name + "\\dest dir" : name);
        if (blanks) MakeFolder(dest.substr(0, dest.rfind('\\')));
        MakeFolder(dest);
        for (const auto& [file, text] : item.before) WriteFileText(dest + "\\" + file, text);
        const std::string passwordsFile = kLogs + name + "-passwords.txt";
        if (!item.passwords.empty()) WriteFileText(passwordsFile, item.passwords);
        const std::string logFile = kLogs + name + ".log";
        PackageMaker maker;
        item.package(maker);
        const std::string package = maker.Save(context, "un-" + name + ".exe");
        std::string switches = Replace(item.switches, "$D", dest);
        switches = Replace(Replace(switches, "$P", passwordsFile), "$L", logFile);

        const Watched watched = RunWatched(package, switches);
        std::vector<std::string> visible(watched.visible.begin(), watched.visible.end());
        std::vector<std::string> files;
        for (const std::string& file : FilesBelow(dest)) files.push_back(file + "=" + ReadFileText(dest + "\\" + file));
        std::vector<std::string> expectedFiles;
        for (const auto& [file, text] : item.after) expectedFiles.push_back(file + "=" + text);
        std::vector<std::string> log;
        for (const std::string& line : item.log) log.push_back(Replace(line, "$D", dest));
        const std::string logText = Exists(logFile) ? ReadLogBody(logFile) : "";
        const std::string expectedLog = item.log.empty() ? "" : Lines(log);

        std::string wrong;
        if (static_cast<long long>(watched.code) != item.code)
            wrong += " exit code " + std::to_string(watched.code) + " expected " + std::to_string(item.code) + ";";
        if (!visible.empty()) wrong += " windows seen: " + Join(visible) + ";";
        if (Join(files) != Join(expectedFiles)) wrong += " files [" + Join(files) + "] expected [" + Join(expectedFiles) + "];";
        if (logText != expectedLog) wrong += " log " + Describe(logText) + " expected " + Describe(expectedLog) + ";";
        if (!wrong.empty()) failures += "\n" + name + ":" + wrong;
    }
    TS_CHECK_EQ(failures, std::string(""));
}

// What the package opens and runs after a silent run, and nothing of it with /NORUN.
TS_SCENARIO(unattended_norun) {
    PackageSettings settings;
    settings.openAfter = "http://open.example/";
    settings.runAfter = true;
    settings.runAfterCommand = "http://run.example/";
    PackageMaker maker;
    maker.Settings(settings).File({"n.txt", "n"});
    const std::string package = maker.Save(context, "un-norun.exe");
    MakeFolder("C:\\un-norun");
    MakeFolder("C:\\un-run");
    MakeFolder("C:\\un-logs");

    Watched quiet = RunWatched(package, "/S /NORUN /LOG=C:\\un-logs\\norun.log /D=C:\\un-norun");
    TS_CHECK_EQ(static_cast<long long>(quiet.code), 0LL);
    Sleep(500);  // a shell open, had there been one, would have reached the recorder by now
    TS_CHECK_EQ(Join(context.Opened()), std::string(""));
    TS_CHECK_EQ(ReadFileText("C:\\un-norun\\n.txt"), std::string("n"));
    TS_CHECK_EQ(ReadLogBody("C:\\un-logs\\norun.log"), Lines({"written\tC:\\un-norun\\n.txt", "exit code\t0"}));

    Watched opening = RunWatched(package, "/S /D=C:\\un-run");
    TS_CHECK_EQ(static_cast<long long>(opening.code), 0LL);
    TS_CHECK_EQ(Join(context.WaitForOpened(2)), std::string("http://open.example/, http://run.example/"));
}

// Without /S the window is there as always; /D= takes the destination dialog's place and
// the log is written all the same.
TS_SCENARIO(unattended_destination_with_window) {
    PackageMaker maker;
    maker.Settings(PackageSettings{}).File({"w.txt", "w"});
    const std::string package = maker.Save(context, "un-window.exe");
    MakeFolder("C:\\un-logs");
    TProgram program(package, "/LOG=C:\\un-logs\\window.log /D=C:\\un window\\dest");
    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);
    TS_CHECK_EQ(ReadFileText("C:\\un window\\dest\\w.txt"), std::string("w"));
    TS_CHECK_EQ(ReadLogBody("C:\\un-logs\\window.log"), Lines({"written\tC:\\un window\\dest\\w.txt", "exit code\t0"}));
}

// A bad command line without /S says so in a box, and ends with 2 once it is answered.
TS_SCENARIO(unattended_bad_command_line_box) {
    PackageMaker maker;
    maker.Settings(PackageSettings{}).File({"x.txt", "x"});
    TProgram program(maker.Save(context, "un-bad.exe"), "/Q");
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.text, std::string("Unknown switch /Q. /? lists the switches."));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 2LL);
}

// A package named like the relay copy takes no switch for the file to rewrite: it ends with 2
// and touches nothing, where it once deleted what stood at \\S, wrote itself there and started
// that copy without switches.
TS_SCENARIO(unattended_relay_takes_no_switch) {
    PackageMaker maker;
    maker.Settings(PackageSettings{}).File({"r.txt", "r"});
    const std::string made = maker.Save(context, "un-relay.exe");
    MakeFolder("C:\\un-relay");
    const std::string relay = "C:\\un-relay\\temp0a0.exe";
    TS_CHECK(CopyFileA(made.c_str(), relay.c_str(), FALSE) != 0);
    WriteFileText("C:\\S", "not the relay's to rewrite");
    const Watched watched = RunWatched(relay, "/S /D=C:\\un-relay\\dest /LOG=C:\\un-relay\\relay.log");
    TS_CHECK_EQ(static_cast<long long>(watched.code), 2LL);
    TS_CHECK_EQ(ReadFileText("C:\\S"), std::string("not the relay's to rewrite"));
    TS_CHECK(!Exists("C:\\un-relay\\dest"));
    TS_CHECK_EQ(Join(std::vector<std::string>(watched.visible.begin(), watched.visible.end())), std::string(""));
    DeleteFileA("C:\\S");
}
