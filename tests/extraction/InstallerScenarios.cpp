// The installer's keys end to end: each key with and without it, in a silent run and with the
// windows; three silent upgrades in a row; a setup program run from a folder of its own in the
// temporary folder and cleaned up after, whatever it does; a disk without room; the log's
// first line and the administrator's details.
#include <shlobj.h>

#include <functional>
#include <map>

#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;
using namespace extraction_test;

// Control ids in the stored forms: 1000 + the control's place in its form.
enum { kDestinationLabel = 1000, kLicenceAgree = 1002, kLicenceCancel = 1003 };

void MakeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Starts the package and waits for its end; the exit code.
DWORD RunToEnd(const std::string& package, const std::string& arguments) {
    TProgram program(package, arguments);
    return program.WaitForExit();
}

// A log without its first line, which names the package and the time; that line is checked
// on its own: "package", the file, the product, its version, a time.
std::string LogBody(const std::string& logFile, const std::string& package, const std::string& product = "",
                    const std::string& version = "") {
    if (!Exists(logFile)) return "(no log)";
    const std::string text = ReadFileText(logFile);
    const size_t end = text.find("\r\n");
    const std::string header = text.substr(0, end);
    const std::string start = "package\t" + package + "\t" + product + "\t" + version + "\t";
    TS_CHECK_EQ(header.substr(0, start.size()), start);
    const std::string time = header.substr(std::min(header.size(), start.size()));
    TS_CHECK(time.size() == 19 && time[4] == '-' && time[7] == '-' && time[10] == ' ' && time[13] == ':');
    return end == std::string::npos ? "" : text.substr(end + 2);
}

// The temporary folder as a whole, names and bytes, without the driver's own folder: a run
// that cleans up after itself leaves it as it found it.
std::map<std::string, std::string> TempSnapshot() {
    std::map<std::string, std::string> files;
    const std::string temp = TempFolder();
    for (const std::string& file : FilesBelow(temp.substr(0, temp.size() - 1)))
        if (file.rfind("tsgui\\", 0) != 0) files[file] = ReadFileText(temp + file);
    return files;
}

std::string Described(const std::map<std::string, std::string>& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += name + " (" + std::to_string(bytes.size()) + " bytes), ";
    return text;
}

std::string KnownFolder(int id) {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, id, nullptr, 0, path);
    return path;
}

TInstallSettings Destination(const std::string& folder) {
    TInstallSettings install;
    install.Destination = folder;
    return install;
}

TInstallSettings OnClash(TClashRule rule) {
    TInstallSettings install;
    install.OnClash = rule;
    return install;
}

struct KeyCase {
    const char* name;
    std::function<void(PackageMaker&)> package;
    std::vector<std::pair<std::string, std::string>> before;  // below the destination
    std::string switches;      // "$D" the destination, "$L" the log
    long long code;
    std::string where;         // where the files are looked for; "" the destination
    std::vector<std::pair<std::string, std::string>> after;
    std::vector<std::string> log;  // after the first line; "$D" the destination
};

void Plain(PackageMaker& maker) { maker.Settings(PackageSettings{}).File({"a.txt", "new a"}).File({"sub\\b.txt", "new b"}); }

std::function<void(PackageMaker&)> With(const TInstallSettings& install) {
    return [install](PackageMaker& maker) { Plain(maker), maker.Install(install); };
}

}  // namespace

// Each key with and without it in a silent run: where the files go, what a clash does, the
// licence and the finish message, the package's command waited for.
TS_SCENARIO(installer_keys_silent) {
    MakeFolder("C:\\in-logs");
    const std::string appData = KnownFolder(CSIDL_LOCAL_APPDATA);
    const std::string written = "written\t$D\\";
    const std::vector<std::string> bothWritten = {written + "a.txt", written + "sub\\b.txt"};
    auto plus = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    const KeyCase cases[] = {
        {"no_destination", Plain, {}, "/S /LOG=$L", 2, "", {},
         {"message\tThe switch /S needs /D=FOLDER: this package does not extract to the temporary folder.",
          "exit code\t2"}},
        {"destination", With(Destination("C:\\in-destination\\Example App")), {}, "/S /LOG=$L", 0,
         "C:\\in-destination\\Example App", {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {"written\tC:\\in-destination\\Example App\\a.txt", "written\tC:\\in-destination\\Example App\\sub\\b.txt",
          "exit code\t0"}},
        {"destination_token", With(Destination("<LocalAppData>\\in-token")), {}, "/S /LOG=$L", 0,
         appData + "\\in-token", {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         {"written\t" + appData + "\\in-token\\a.txt", "written\t" + appData + "\\in-token\\sub\\b.txt",
          "exit code\t0"}},
        {"destination_and_D", With(Destination("C:\\in-not-here")), {}, "/S /LOG=$L /D=$D", 0, "",
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}}, plus(bothWritten, {"exit code\t0"})},
        {"clash_default", Plain, {{"a.txt", "old a"}}, "/S /LOG=$L /D=$D", 0, "",
         {{"a.txt", "new a"}, {"olda.txt", "old a"}, {"sub\\b.txt", "new b"}}, plus(bothWritten, {"exit code\t0"})},
        {"clash_overwrite", With(OnClash(TClashRule::Overwrite)), {{"a.txt", "old a"}}, "/S /LOG=$L /D=$D", 0, "",
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}}, plus(bothWritten, {"exit code\t0"})},
        {"clash_skip", With(OnClash(TClashRule::Skip)), {{"a.txt", "old a"}}, "/S /LOG=$L /D=$D", 0, "",
         {{"a.txt", "old a"}, {"sub\\b.txt", "new b"}},
         {"skipped\t$D\\a.txt\ta file of that name is there", written + "sub\\b.txt", "exit code\t0"}},
        {"clash_switch_wins", With(OnClash(TClashRule::Skip)), {{"a.txt", "old a"}}, "/S /O=overwrite /LOG=$L /D=$D", 0,
         "", {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}}, plus(bothWritten, {"exit code\t0"})},
        {"licence", [](PackageMaker& m) { Plain(m), m.Licence("Terms of use.\r\n"); }, {}, "/S /LOG=$L /D=$D", 0, "",
         {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         plus({"message\tThe licence is accepted by the switch /S."}, plus(bothWritten, {"exit code\t0"}))},
        {"finish_message",
         [](PackageMaker& m) {
             TInstallSettings install;
             install.FinishMessage = "Example App is installed.";
             Plain(m), m.Install(install);
         },
         {}, "/S /LOG=$L /D=$D", 0, "", {{"a.txt", "new a"}, {"sub\\b.txt", "new b"}},
         plus(bothWritten, {"message\tExample App is installed.", "exit code\t0"})},
        {"command_waited_for",
         [](PackageMaker& m) {
             PackageSettings settings;
             settings.runAfter = true;
             settings.runAfterCommand = "<root>\\SetupStandIn.exe exit 7";
             TInstallSettings install;
             install.RunAfterRoot = install.RunAfterWait = true;
             m.Settings(settings).Install(install).File({"SetupStandIn.exe", SetupStandIn()});
         },
         {}, "/S /LOG=$L /D=$D", 7, "", {{"SetupStandIn.exe", "(the program)"}},
         {written + "SetupStandIn.exe", "command\t\"$D\\SetupStandIn.exe\" exit 7\texit code 7", "exit code\t7"}},
        {"command_not_run", [](PackageMaker& m) {
             PackageSettings settings;
             settings.runAfter = true;
             settings.runAfterCommand = "<root>\\SetupStandIn.exe exit 7";
             TInstallSettings install;
             install.RunAfterRoot = install.RunAfterWait = true;
             m.Settings(settings).Install(install).File({"SetupStandIn.exe", SetupStandIn()});
         },
         {}, "/S /NORUN /LOG=$L /D=$D", 0, "", {{"SetupStandIn.exe", "(the program)"}},
         {written + "SetupStandIn.exe", "command\t\"$D\\SetupStandIn.exe\" exit 7\tnot run (/NORUN)", "exit code\t0"}},
    };
    std::string failures;
    for (const KeyCase& item : cases) {
        const std::string name = item.name;
        const std::string dest = "C:\\in-" + name;
        MakeFolder(dest);
        for (const auto& [file, text] : item.before) WriteFileText(dest + "\\" + file, text);
        const std::string logFile = "C:\\in-logs\\" + name + ".log";
        PackageMaker maker;
        item.package(maker);
        const std::string package = maker.Save(context, "in-" + name + ".exe");
        TakeStandInRuns();
        const DWORD code = RunToEnd(package, Replace(Replace(item.switches, "$D", dest), "$L", logFile));
        const std::string where = item.where.empty() ? dest : item.where;
        std::vector<std::string> files, expectedFiles;
        for (const std::string& file : FilesBelow(where)) {
            const std::string text = ReadFileText(where + "\\" + file);
            files.push_back(file + "=" + (text.rfind("MZ", 0) == 0 ? "(the program)" : text));
        }
        for (const auto& [file, text] : item.after) expectedFiles.push_back(file + "=" + text);
        std::vector<std::string> log;
        for (const std::string& line : item.log) log.push_back(Replace(line, "$D", dest));
        const std::string body = LogBody(logFile, package);
        std::string wrong;
        if (static_cast<long long>(code) != item.code)
            wrong += " exit code " + std::to_string(code) + " expected " + std::to_string(item.code) + ";";
        if (Join(files) != Join(expectedFiles)) wrong += " files [" + Join(files) + "] expected [" + Join(expectedFiles) + "];";
        if (body != Lines(log)) wrong += " log [" + body + "] expected [" + Lines(log) + "];";
        if (!wrong.empty()) failures += "\n" + name + ":" + wrong;
        if (name == "command_waited_for") {
            const std::vector<std::string> runs = TakeStandInRuns();
            TS_CHECK_EQ(Join(runs), dest + "\\SetupStandIn.exe|" + dest + "|exit 7");
        }
    }
    TS_CHECK_EQ(failures, std::string(""));
}

// A silent install run three times over itself, as an administrator's script upgrades it:
// each rename replaces the old<name> the run before left, and every run ends with 0.
TS_SCENARIO(installer_three_silent_upgrades) {
    const std::string dest = "C:\\in-upgrades";
    MakeFolder(dest);
    MakeFolder("C:\\in-logs");
    for (int version = 1; version <= 3; ++version) {
        PackageMaker maker;
        maker.Settings(PackageSettings{}).File({"app.txt", "version " + std::to_string(version)});
        const std::string package = maker.Save(context, "in-upgrade-" + std::to_string(version) + ".exe");
        TS_CHECK_EQ(static_cast<long long>(RunToEnd(package, "/S /D=" + dest)), 0LL);
    }
    TS_CHECK_EQ(ReadFileText(dest + "\\app.txt"), std::string("version 3"));
    TS_CHECK_EQ(ReadFileText(dest + "\\oldapp.txt"), std::string("version 2"));
    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string("app.txt, oldapp.txt"));
}

// extract-to-temp with cleanup: the files go to a folder of their own in the temporary folder,
// the setup program runs there and is waited for, its exit code (0, 7, a crash's) ends the run,
// and the temporary folder is afterwards what it was before, byte for byte.
TS_SCENARIO(installer_setup_mode) {
    struct Case {
        const char* parameters;
        const char* switches;  // "" the window: Extract pressed
        DWORD code;
    } cases[] = {
        {"exit 0", "/S", 0},
        {"exit 7", "/S", 7},
        {"crash", "/S", 0xC0000005u},
        {"exit 7", "", 7},
    };
    int number = 0;
    for (const Case& c : cases) {
        ++number;
        PackageSettings settings;
        settings.extractToTemp = true;
        settings.runAfter = true;
        settings.runAfterCommand = std::string("<root>\\SetupStandIn.exe ") + c.parameters;
        TInstallSettings install;
        install.RunAfterRoot = install.RunAfterWait = install.Cleanup = true;
        PackageMaker maker;
        maker.Settings(settings)
            .Install(install)
            .File({"SetupStandIn.exe", SetupStandIn()})
            .File({"data\\setup.ini", "[setup]\r\n"})
            .File({"readme.txt", "read me"});
        const std::string package = maker.Save(context, "in-setup-" + std::to_string(number) + ".exe");
        TakeStandInRuns();
        const std::map<std::string, std::string> before = TempSnapshot();
        DWORD code = 0;
        if (*c.switches) {
            code = RunToEnd(package, c.switches);
        } else {
            TProgram program(package);
            Click(Child(program.WaitForMainWindow(), kBtnExtract));
            code = program.WaitForExit();
        }
        std::printf("  %s %s: exit code %lu\n", c.switches, c.parameters, static_cast<unsigned long>(code));
        TS_CHECK_EQ(static_cast<long long>(code), static_cast<long long>(c.code));
        const std::vector<std::string> runs = TakeStandInRuns();
        TS_CHECK_EQ(runs.size(), size_t(1));
        if (runs.size() == 1) {
            // "program|its folder|parameters": a folder of the run's own in the temporary folder.
            const std::string folder = runs[0].substr(0, runs[0].find("\\SetupStandIn.exe|"));
            TS_CHECK_EQ(folder.rfind(TempFolder() + "trovesmith-", 0), size_t(0));
            TS_CHECK_EQ(runs[0], folder + "\\SetupStandIn.exe|" + folder + "|" + c.parameters);
        }
        TS_CHECK_EQ(Described(TempSnapshot()), Described(before));
        TS_CHECK(TempSnapshot() == before);
    }
}

// With the windows: the licence after the package password and before the destination,
// Cancel ends the run as the destination's Cancel does; I Agree leads on to the destination
// dialog, which proposes the package's folder below its deepest folder that stands; a clash
// the package settles asks nothing; the finish message comes last.
TS_SCENARIO(installer_windows) {
    MakeFolder("C:\\in-window");
    const std::string dest = "C:\\in-window\\Example App";
    MakeFolder(dest + "-old");
    TInstallSettings install;
    install.Destination = dest;
    install.OnClash = TClashRule::Overwrite;
    install.FinishMessage = "Example App is installed.";
    PackageSettings settings;
    settings.title = "Example App";
    PackageMaker maker;
    maker.Settings(settings)
        .Passwords("pw", {})
        .Install(install)
        .Licence("{\\rtf1\\ansi {\\b Licence agreement}\\par You may use Example App.\\par}")
        .File({"a.txt", "new a"})
        .File({"sub\\b.txt", "new b"});
    const std::string package = maker.Save(context, "in-window.exe");

    {
        TProgram program(package);
        Click(Child(program.WaitForMainWindow(), kBtnExtract));
        HWND password = WaitForCaption(program, "Password Protection");
        TypeAndPress(Child(password, kPackagePassEdit), "pw", Child(password, kPackagePassOk));
        HWND licence = WaitForCaption(program, "Licence Agreement");
        TS_CHECK_EQ(Text(Child(licence, kLicenceAgree)), std::string("I Agree"));
        TS_CHECK_EQ(Text(Child(licence, kLicenceCancel)), std::string("Cancel"));
        Screenshot(licence, "licence");
        Click(Child(licence, kLicenceCancel));
        for (int i = 0; i < 100 && HasCaption(program, "Licence Agreement"); ++i) Sleep(50);
        TS_CHECK(!HasCaption(program, "Choose Destination Folder"));
        Click(Child(program.WaitForMainWindow(), kBtnClose));
        TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 1LL);
        TS_CHECK(!Exists(dest));
    }

    MakeFolder(dest);
    WriteFileText(dest + "\\a.txt", "old a");
    TProgram program(package);
    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    HWND password = WaitForCaption(program, "Password Protection");
    TypeAndPress(Child(password, kPackagePassEdit), "pw", Child(password, kPackagePassOk));
    HWND licence = WaitForCaption(program, "Licence Agreement");
    Click(Child(licence, kLicenceAgree));
    HWND destination = WaitForCaption(program, "Choose Destination Folder");
    TS_CHECK_EQ(Text(Child(destination, kDestinationLabel)), "Choose destination folder: " + dest);
    Screenshot(destination, "destination-proposed");
    Click(Child(destination, kDestinationOk));
    TMessageBox finish = AnswerNextMessageBox(program);
    TS_CHECK_EQ(finish.caption, std::string("Example App"));
    TS_CHECK_EQ(finish.text, std::string("Example App is installed."));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);
    TS_CHECK_EQ(ReadFileText(dest + "\\a.txt"), std::string("new a"));
    TS_CHECK_EQ(ReadFileText(dest + "\\sub\\b.txt"), std::string("new b"));
    TS_CHECK(!Exists(dest + "\\olda.txt"));
}

// The destination dialog of a package whose folder does not stand yet: it opens on the
// deepest folder that does, and OK puts the files into the package's folder below it, not
// loose into the parent.
TS_SCENARIO(installer_destination_not_there_yet) {
    MakeFolder("C:\\in-new");
    const std::string dest = "C:\\in-new\\Example App";
    PackageMaker maker;
    maker.Settings(PackageSettings{}).Install(Destination(dest)).File({"a.txt", "a"});
    TProgram program(maker.Save(context, "in-new.exe"));
    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    HWND destination = WaitForCaption(program, "Choose Destination Folder");
    TS_CHECK_EQ(Text(Child(destination, kDestinationLabel)), "Choose destination folder: " + dest);
    Click(Child(destination, kDestinationOk));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);
    TS_CHECK_EQ(Join(FilesBelow("C:\\in-new")), std::string("Example App\\a.txt"));
}

// The administrator's details: /D= a drive's root names each file with one backslash; /D= wins
// over extract-to-temp; /LOG= makes the folders it needs, and one it cannot make is told (in a
// box unless /S) and ends with 2; the log's first line names the package, product and version;
// a password not given says that no passwords file was given.
TS_SCENARIO(installer_admin) {
    MakeFolder("C:\\in-admin");
    PackageMaker plain;
    plain.Settings(PackageSettings{}).Product("Example App", "2.1.0").File({"in-root-probe.txt", "probe"});
    const std::string package = plain.Save(context, "in-admin.exe");

    TS_CHECK_EQ(static_cast<long long>(RunToEnd(package, "/S /LOG=C:\\in-admin\\deep\\er\\root.log /D=C:\\")), 0LL);
    TS_CHECK_EQ(ReadFileText("C:\\in-root-probe.txt"), std::string("probe"));
    TS_CHECK_EQ(LogBody("C:\\in-admin\\deep\\er\\root.log", package, "Example App", "2.1.0"),
                Lines({"written\tC:\\in-root-probe.txt", "exit code\t0"}));
    DeleteFileA("C:\\in-root-probe.txt");

    PackageSettings temp;
    temp.extractToTemp = true;
    PackageMaker toTemp;
    toTemp.Settings(temp).File({"in-temp-probe.txt", "temp probe"});
    const std::string tempPackage = toTemp.Save(context, "in-admin-temp.exe");
    TS_CHECK_EQ(static_cast<long long>(RunToEnd(tempPackage, "/S /D=C:\\in-admin\\d")), 0LL);
    TS_CHECK_EQ(ReadFileText("C:\\in-admin\\d\\in-temp-probe.txt"), std::string("temp probe"));
    TS_CHECK(!Exists(TempFolder() + "in-temp-probe.txt"));

    WriteFileText("C:\\in-admin\\a-file", "in the way");
    TS_CHECK_EQ(static_cast<long long>(RunToEnd(package, "/S /LOG=C:\\in-admin\\a-file\\x.log /D=C:\\in-admin\\e")), 2LL);
    TS_CHECK(!Exists("C:\\in-admin\\e"));
    {
        TProgram program(package, "/LOG=C:\\in-admin\\a-file\\x.log /D=C:\\in-admin\\e");
        TMessageBox box = AnswerNextMessageBox(program);
        const std::string start = "The log file C:\\in-admin\\a-file\\x.log cannot be created: its folder "
                                  "C:\\in-admin\\a-file cannot be made: ";
        TS_CHECK_EQ(box.text.substr(0, start.size()), start);
        TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 2LL);
    }

    PackageMaker locked;
    locked.Settings(PackageSettings{}).Passwords("pw", {}).File({"x.txt", "x"});
    const std::string lockedPackage = locked.Save(context, "in-admin-locked.exe");
    TS_CHECK_EQ(static_cast<long long>(RunToEnd(lockedPackage, "/S /LOG=C:\\in-admin\\locked.log /D=C:\\in-admin\\f")),
                5LL);
    TS_CHECK_EQ(LogBody("C:\\in-admin\\locked.log", lockedPackage),
                Lines({"message\tThe package needs a password, and no passwords file was given: start it with "
                       "/PASSWORDS=FILE.",
                       "exit code\t5"}));
}

// A disk without room for the files, and a read-only one: nothing written on the first, and
// both name the real paths and figures, never <root>.
TS_SCENARIO(installer_small_and_read_only_disks) {
    if (!Exists("C:\\ts-small-disk") || !Exists("C:\\ts-read-only")) {
        std::printf("skipped: the small and read-only disks cannot be made here\n");
        return;
    }
    MakeFolder("C:\\in-logs");
    std::string big(3 << 20, '\0');
    uint32_t state = 1;
    for (char& byte : big) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    PackageMaker large;
    large.Settings(PackageSettings{}).File({"small.txt", "small"}).File({"big.bin", big});
    const std::string package = large.Save(context, "in-large.exe");
    TS_CHECK_EQ(static_cast<long long>(RunToEnd(package, "/S /LOG=C:\\in-logs\\full.log /D=C:\\ts-small-disk\\app")),
                3LL);
    TS_CHECK(!Exists("C:\\ts-small-disk\\app"));
    const std::string body = LogBody("C:\\in-logs\\full.log", package);
    const std::string start = "message\tThere is not enough free space for the files of this package: they need "
                              "3.0 MB, and C:\\ts-small-disk has ";
    TS_CHECK_EQ(body.substr(0, start.size()), start);
    std::printf("  %s", body.c_str());

    PackageMaker small;
    small.Settings(PackageSettings{}).File({"a.txt", "a"}).File({"sub\\b.txt", "b"});
    const std::string smallPackage = small.Save(context, "in-small.exe");
    TS_CHECK_EQ(static_cast<long long>(RunToEnd(smallPackage, "/S /LOG=C:\\in-logs\\ro.log /D=C:\\ts-read-only")), 3LL);
    const std::string roBody = LogBody("C:\\in-logs\\ro.log", smallPackage);
    std::printf("  %s", roBody.c_str());
    TS_CHECK(roBody.find("<root>") == std::string::npos);
    TS_CHECK(roBody.find("not written\tC:\\ts-read-only\\a.txt\t") != std::string::npos);
    TS_CHECK(roBody.find("not written\tC:\\ts-read-only\\sub\\b.txt\t") != std::string::npos);
}
