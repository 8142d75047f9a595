// A package whose file changes while the program runs: cut short or written over in place from
// the host, where no sharing mode of the system's can refuse it, at a moment the program waits
// for an answer. run-scenario.sh makes the change the driver asks for in OUTDIR\NAME.change
// ("truncate FILE SIZE" or "flip FILE OFFSET") and says so in OUTDIR\NAME.changed. What was
// checked at start must never pass for what is written: a change at start-up ends the program
// with 4, one during the run costs the files it touches ("damaged in the package", removed).
#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;
using namespace extraction_test;

const std::string kLogs = "C:\\ch-logs\\";

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Bytes that repeat nowhere, so that a cut or a flipped byte changes them.
std::string Noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('a' + (seed >> 16) % 26);
    }
    return bytes;
}

// The package, saved where the host can reach it: OUTDIR\NAME.exe.
std::string SaveForHost(const Context& context, const PackageMaker& maker, const std::string& name) {
    const std::string made = maker.Save(context, name + ".exe");
    const std::string path = context.outDir + "\\" + name + ".exe";
    if (!CopyFileA(made.c_str(), path.c_str(), FALSE)) throw Failure("cannot copy the package to " + path);
    return path;
}

// Where the data of a package file's section begin (just after its name's terminator).
size_t DataOffset(const std::string& package, const std::string& path) {
    const std::string start = "SO!#<root>\\" + path + "\xB6";
    const size_t at = package.find(start);
    if (at == std::string::npos) throw Failure("no section " + path);
    return at + start.size();
}

// Asks the host for the change and waits until it is made.
void ChangeFromHost(const Context& context, const std::string& name, const std::string& change) {
    WriteFileText(context.outDir + "\\" + name + ".change", change + "\n");
    const std::string done = context.outDir + "\\" + name + ".changed";
    for (int i = 0; i < 600 && !Exists(done); ++i) Sleep(50);
    if (!Exists(done)) throw Failure("the host did not make the change " + change);
}

void MakeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

// Four files: two stored files longer than one read of the file, a short stored one and an
// LZH one, behind a package password whose dialog is the moment of the change.
PackageMaker FourFiles() {
    PackageMaker maker;
    maker.Settings(PackageSettings{})
        .Passwords("pw", {})
        .File({"a.txt", Noise(200000, 1)})
        .File({"b.txt", Noise(200000, 2)})
        .File({"c.txt", Noise(3000, 3)})
        .File({"d.txt", Noise(50000, 4), MemberMethod::Lzh});
    return maker;
}

// Starts the package, waits for its password dialog, has the host change it, then answers.
DWORD RunChangedAtPassword(const Context& context, const std::string& package, const std::string& name,
                           const std::string& change, const std::string& dest, std::string& box) {
    TProgram program(package, "/LOG=" + kLogs + name + ".log /D=" + dest);
    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    HWND dialog = WaitForCaption(program, "Password Protection");
    ChangeFromHost(context, name, change);
    TypeAndPress(Child(dialog, kPackagePassEdit), "pw", Child(dialog, kPackagePassOk));
    box = AnswerNextMessageBox(program).text;
    return program.WaitForExit();
}

}  // namespace

// Cut short while the program waits at start-up (its not-branded warning, shown before the
// sections are read): the read of the missing part is a fault, which ends the program with 4
// and a line in the log instead of a crash.
TS_SCENARIO(changing_at_start) {
    MakeFolder(kLogs);
    PackageMaker maker;
    maker.Settings(PackageSettings{}).File({"a.txt", Noise(200000, 5)});
    const std::string package = SaveForHost(context, maker, "changing_at_start");
    std::string bytes = ReadFileText(package);
    bytes[2] = 1;  // not branded: the program warns before it reads the sections
    WriteFileText(package, bytes);
    WIN32_FILE_ATTRIBUTE_DATA runtime{};
    GetFileAttributesExA(context.runtime.c_str(), GetFileExInfoStandard, &runtime);

    TProgram program(package, "/LOG=" + kLogs + "start.log /D=C:\\ch-start");
    HWND warning = program.WaitForMessageBox();
    ChangeFromHost(context, "changing_at_start", "truncate changing_at_start.exe " + std::to_string(runtime.nFileSizeLow));
    TS_CHECK_EQ(AnswerMessageBox(warning).text,
                std::string("This is not a branded executable! You must use Trovesmith to build a valid executable!"));
    for (int i = 0; i < 600 && IsWindow(warning) && IsWindowVisible(warning); ++i) Sleep(50);
    const TMessageBox fault = AnswerNextMessageBox(program);
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 4LL);
    const std::string damaged =
        "This package is damaged: its file changed or could not be read while the program ran. Nothing more is "
        "extracted from it.";
    TS_CHECK_EQ(fault.text, damaged);
    TS_CHECK_EQ(ReadLogBody(kLogs + "start.log"),
                Lines({"message\tThis is not a branded executable! You must use Trovesmith to build a valid executable!",
                       "message\t" + damaged, "exit code\t4"}));
    TS_CHECK(!Exists("C:\\ch-start"));
}

// Cut short in the middle of a file while the program asks for the package password: the
// files before the cut are written, the one cut and those after it are damaged and left out.
TS_SCENARIO(changing_cut_during_run) {
    MakeFolder(kLogs);
    const std::string package = SaveForHost(context, FourFiles(), "changing_cut_during_run");
    const size_t cut = DataOffset(ReadFileText(package), "b.txt") + 100000;
    std::string box;
    const DWORD code = RunChangedAtPassword(context, package, "changing_cut_during_run",
                                            "truncate changing_cut_during_run.exe " + std::to_string(cut),
                                            "C:\\ch-cut", box);
    TS_CHECK_EQ(static_cast<long long>(code), 3LL);
    TS_CHECK_EQ(Join(FilesBelow("C:\\ch-cut")), std::string("a.txt"));
    TS_CHECK_EQ(ReadFileText("C:\\ch-cut\\a.txt"), Noise(200000, 1));
    const std::string damaged = "damaged in the package";
    TS_CHECK_EQ(box, "These files were not extracted:\r\n\r\nC:\\ch-cut\\b.txt - " + damaged + "\r\nC:\\ch-cut\\c.txt - " +
                         damaged + "\r\nC:\\ch-cut\\d.txt - " + damaged);
    const std::string log = ReadLogBody(kLogs + "changing_cut_during_run.log");
    TS_CHECK_EQ(log.substr(0, log.find("message\t")),
                Lines({"written\tC:\\ch-cut\\a.txt", "not written\tC:\\ch-cut\\b.txt\t" + damaged,
                       "not written\tC:\\ch-cut\\c.txt\t" + damaged, "not written\tC:\\ch-cut\\d.txt\t" + damaged}));
    TS_CHECK(log.size() > 12 && log.substr(log.size() - 13) == "exit code\t3\r\n");
}

// A byte of a stored file written over in place after the start-up check: that file's own
// checksum finds it, it is left out, and the others are written.
TS_SCENARIO(changing_rewritten_during_run) {
    MakeFolder(kLogs);
    const std::string package = SaveForHost(context, FourFiles(), "changing_rewritten_during_run");
    const size_t flip = DataOffset(ReadFileText(package), "a.txt") + 150000;
    std::string box;
    const DWORD code = RunChangedAtPassword(context, package, "changing_rewritten_during_run",
                                            "flip changing_rewritten_during_run.exe " + std::to_string(flip),
                                            "C:\\ch-flip", box);
    TS_CHECK_EQ(static_cast<long long>(code), 3LL);
    TS_CHECK_EQ(Join(FilesBelow("C:\\ch-flip")), std::string("b.txt, c.txt, d.txt"));
    TS_CHECK_EQ(box, std::string("These files were not extracted:\r\n\r\nC:\\ch-flip\\a.txt - damaged in the package"));
    const std::string log = ReadLogBody(kLogs + "changing_rewritten_during_run.log");
    TS_CHECK_EQ(log.substr(0, log.find("message\t")),
                Lines({"not written\tC:\\ch-flip\\a.txt\tdamaged in the package", "written\tC:\\ch-flip\\b.txt",
                       "written\tC:\\ch-flip\\c.txt", "written\tC:\\ch-flip\\d.txt"}));
}
