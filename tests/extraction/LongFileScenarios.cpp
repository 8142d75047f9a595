// A file that takes seconds to expand: the run's window keeps answering and repainting while
// the codec works through it, and its Cancel button still stops the run.
#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;
using namespace extraction_test;

// Bytes without repetition: every one an LZH literal, the slowest output per byte for the
// decoder, so that a few tens of megabytes keep it busy for seconds.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (char& byte : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

}  // namespace

// Every message below is sent (or posted) to the run's window and is answered only when the
// run lets messages through, so each answer that comes while the label still names the long
// file shows the window answering in the middle of that file.
TS_SCENARIO(long_lzh_file_answers) {
    const std::string temp = TempFolder();
    const std::string longData = Noise(64u << 20);
    PackageSettings settings;
    settings.extractToTemp = true;
    PackageMaker maker;
    maker.Settings(settings).File({"long.bin", longData, MemberMethod::Lzh}).File({"after.txt", "after"});
    TProgram program(maker.Save(context, "long.exe"));
    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    HWND progress = WaitForCaption(program, "Operation In Progress");
    HWND bar = Child(progress, kCurrent);
    HWND now = Child(progress, kLblNow);

    // The file's bar moves while the file expands.
    int first = 0;
    WaitUntil([&] { return (first = ProgressPosition(bar)) > 0; }, "the file's progress");
    TS_CHECK_EQ(Text(now), std::string("long.bin"));
    // A window uncovered (here: invalidated) is painted again during the file.
    InvalidateRect(progress, nullptr, TRUE);
    WaitUntil([&] { return !GetUpdateRect(progress, nullptr, FALSE); }, "the progress window's repaint");
    const int later = ProgressPosition(bar);
    TS_CHECK(later >= first && later < 100);
    TS_CHECK_EQ(Text(now), std::string("long.bin"));

    // Cancel: the file being written arrives whole, the next one is not started.
    Click(Child(progress, kProceedCancel));
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Warning"));
    TS_CHECK_EQ(box.text, std::string("Stopped by user!"));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 1LL);
    TS_CHECK(ReadFileText(temp + "long.bin") == longData);
    TS_CHECK(!Exists(temp + "after.txt"));
    DeleteFileA((temp + "long.bin").c_str());
}
