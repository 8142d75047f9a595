// The answers of an unattended start: which questions the switches answer and which reach the
// host underneath (the dialogs), what the process ends with, and what the log keeps.
#include "extraction/UnattendedHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/TestFolder.h"

namespace {

// The dialogs: records each question and answers yes (or Overwrite).
class Dialogs : public TExtractionHost {
public:
    std::vector<std::string> asked;
    std::vector<std::string> shown;  // messages, opens and runs

    std::string_view SectionData(const std::string&) override { return {}; }
    bool AskPackagePassword(const TPasswordMatch& match) override {
        // The expected password goes into the record, so a row can tell which of the two password
        // questions arrived here.
        asked.push_back("package " + std::string(match.Expected()));
        return true;
    }
    bool AskDestination(const std::vector<TDestinationRow>&, std::string& folder) override {
        asked.push_back("destination");
        // No command line in the tables names this folder, so it appears in an answer when the
        // dialog was the one that gave it.
        folder = "C:\\Chosen";
        return true;
    }
    bool AskFilePassword(const TPasswordMatch& match, const std::string&) override {
        asked.push_back("file " + std::string(match.Expected()));
        return true;
    }
    TClashAnswer AskClash(const std::string&, const std::string&) override {
        asked.push_back("clash");
        return TClashAnswer::Overwrite;
    }
    // The calls from here to TickCount are not recorded; they do nothing or return a fixed value,
    // and StopRequested never asks for a stop.
    void BeginProgress(int) override {}
    void ShowFile(const std::string&) override {}
    void ShowFilePercent(int) override {}
    void StepOverall() override {}
    void EndProgress() override {}
    void ProcessMessages() override {}
    bool StopRequested() override { return false; }
    uint32_t TickCount() override { return 0; }
    void Message(const std::string& text, TMessageIcon) override { shown.push_back("message " + text); }
    void MakeShortcut(const TShortcutRecord&, const std::string&) override {}
    void Open(const std::string& path) override { shown.push_back("open " + path); }
    void Run(const std::string& command) override { shown.push_back("run " + command); }
    void Close() override {}
};

const char* Name(TClashAnswer answer) {
    switch (answer) {
    case TClashAnswer::Rename: return "rename";
    case TClashAnswer::Overwrite: return "overwrite";
    case TClashAnswer::Skip: return "skip";
    }
    // Reached by a value outside the three enumerators. The switch has no default, so a compiler
    // can warn when an enumerator is added and not handled.
    return "?";
}

// Every question once, in the order a run asks them, and what came back.
std::string AskAll(TUnattendedHost& host) {
    std::ostringstream out;
    std::string folder;
    // A yes prints as 1 and a no as 0. The package expects "Secret" and the file "pa"; a line of
    // the passwords text answers a question when it matches exactly, so "secret" leaves the
    // package question open.
    out << "package=" << host.AskPackagePassword(TExpectedPassword("Secret"));
    out << " destination=" << host.AskDestination({}, folder) << ":" << folder;
    out << " file=" << host.AskFilePassword(TExpectedPassword("pa"), "C:\\D\\a.txt");
    out << " clash=" << Name(host.AskClash("a.txt", "C:\\D"));
    return out.str();
}

struct AnswerCase {
    const char* line;
    const char* passwords;
    const char* answers;
    const char* dialogs;  // the questions that reached the dialogs
    TExitCode result;     // after a run that returned Success
};

TEST(UnattendedHost, AnswersFromTheSwitchesAndLeavesTheRestToTheDialogs) {
    // The destination loses its last backslash, "C:\Dest\" becoming "C:\Dest", but "C:\" keeps it,
    // because "C:" alone means the current folder of that drive. In the silent rows a file
    // password that is not found turns Success into FilesNotWritten and a package password into
    // PasswordMissing; when both are missing, as in the last row, the package decides.
    const AnswerCase cases[] = {
        // Without /S a question the switches do not answer is asked as always.
        {"p.exe /LOG=C:\\l.txt", "", "package=1 destination=1:C:\\Chosen file=1 clash=overwrite",
         "package Secret, destination, file pa, clash", TExitCode::Success},
        {"p.exe /D=C:\\Dest\\", "", "package=1 destination=1:C:\\Dest file=1 clash=overwrite",
         "package Secret, file pa, clash", TExitCode::Success},
        {"p.exe /O=skip /D=C:\\", "", "package=1 destination=1:C:\\ file=1 clash=skip", "package Secret, file pa",
         TExitCode::Success},
        {"p.exe /PASSWORDS=x", "Secret\npa\n", "package=1 destination=1:C:\\Chosen file=1 clash=overwrite",
         "destination, clash", TExitCode::Success},
        {"p.exe /PASSWORDS=x", "other", "package=1 destination=1:C:\\Chosen file=1 clash=overwrite",
         "package Secret, destination, file pa, clash", TExitCode::Success},
        // Silent: nothing reaches the dialogs; a clash is renamed unless /O= says otherwise.
        {"p.exe /S /D=C:\\D", "Secret\npa", "package=1 destination=1:C:\\D file=1 clash=rename", "",
         TExitCode::Success},
        {"p.exe /S /O=overwrite /D=C:\\D", "Secret\npa", "package=1 destination=1:C:\\D file=1 clash=overwrite", "",
         TExitCode::Success},
        {"p.exe /S /D=C:\\D", "Secret", "package=1 destination=1:C:\\D file=0 clash=rename", "",
         TExitCode::FilesNotWritten},
        {"p.exe /S /D=C:\\D", "secret\npa", "package=0 destination=1:C:\\D file=1 clash=rename", "",
         TExitCode::PasswordMissing},
        {"p.exe /S /D=C:\\D", "", "package=0 destination=1:C:\\D file=0 clash=rename", "",
         TExitCode::PasswordMissing},
    };
    for (const AnswerCase& item : cases) {
        SCOPED_TRACE(std::string(item.line) + " with passwords " + item.passwords);
        // The result depends on the questions answered before, so each row has a state and a host
        // of its own.
        TUnattended state;
        state.Switches = ParseCommandLine(item.line, false);
        // The passwords are set straight from the row, so they count even where the line has no
        // /PASSWORDS=, as in the silent rows.
        state.Passwords = TPasswordsFile(item.passwords);
        Dialogs dialogs;
        TUnattendedHost host(dialogs, state);
        EXPECT_EQ(AskAll(host), item.answers);
        std::string reached;
        for (const std::string& question : dialogs.asked) reached += (reached.empty() ? "" : ", ") + question;
        // The answers alone do not tell who gave them: "package=1" can come from the passwords or
        // from the dialog. This list tells the two apart.
        EXPECT_EQ(reached, item.dialogs);
        // Asked after AskAll, since it is the refused questions that change the Success passed in.
        EXPECT_EQ(host.Result(TExitCode::Success), item.result);
    }
}

// The two switches act separately: /NORUN holds back Open and Run, /S holds back Message. The list
// is empty when both are given, and /S alone still opens and runs.
TEST(UnattendedHost, NoRunOpensAndRunsNothingAndSilenceShowsNoMessage) {
    struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"p.exe /D=C:\\D", "open C:\\D\\a.txt, run go.exe, message Stopped by user!"},
        {"p.exe /NORUN", "message Stopped by user!"},
        {"p.exe /S /D=C:\\D", "open C:\\D\\a.txt, run go.exe"},
        {"p.exe /S /NORUN /D=C:\\D", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.line);
        TUnattended state;
        state.Switches = ParseCommandLine(item.line, false);
        Dialogs dialogs;
        TUnattendedHost host(dialogs, state);
        host.Open("C:\\D\\a.txt");
        host.Run("go.exe");
        host.Message(kStoppedText, TMessageIcon::Error);
        std::string shown;
        for (const std::string& thing : dialogs.shown) shown += (shown.empty() ? "" : ", ") + thing;
        EXPECT_EQ(shown, item.shown);
    }
}

// With /S there is nobody to ask for a folder, and without /D= the line names none. The package
// has a password that nothing here supplies, so BadCommandLine instead of PasswordMissing shows
// that the missing destination is noticed first.
TEST(UnattendedHost, ASilentStartWithNowhereToGoIsABadCommandLineAndAsksNothing) {
    TUnattended state;
    state.Switches = ParseCommandLine("p.exe /S", false);
    Dialogs dialogs;
    TRunPackage package;
    package.PackagePassword = "Secret";
    EXPECT_EQ(RunUnattended(dialogs, package, state), TExitCode::BadCommandLine);
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST(UnattendedHost, AnyIgnoresTheProtocolParameter) {
    TUnattended state;
    state.Switches = ParseCommandLine("p.exe deltemp", false);
    EXPECT_FALSE(state.Any());
    // The parameter does not hide a switch beside it: /NORUN is enough to make Any true.
    state.Switches = ParseCommandLine("p.exe deltemp /NORUN", false);
    EXPECT_TRUE(state.Any());
}

TEST(UnattendedHost, TheLogKeepsLinesFromBeforeItIsOpenAndEndsWithTheExitCode) {
    TestFolder folder;
    const std::string path = folder.Path("run.log");
    TUnattended state;
    // Two things share this name: the member of Switches is the path of the log, the method of the
    // state called below writes a line about one file.
    state.Switches.LogFile = path;
    // No file is open yet, so the line has to be held until OpenLog and then come out ahead of
    // later ones.
    state.LogMessage("before");
    state.OpenLog();
    state.LogFile(TFileOutcome::Skipped, "C:\\D\\a.txt", skip_reason::kFileThere);
    state.FinishLog(TExitCode::FilesNotWritten);
    // Binary mode lets the comparison see the CR LF at the end of each line. The log is read while
    // the state still exists, so FinishLog itself must have put everything on disk.
    std::ifstream in(os::NativePath(path), std::ios::binary);
    // The parentheses around the first iterator keep the compiler from reading this line as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Tabs separate the fields, and the exit code is logged as its number, 3 for FilesNotWritten.
    EXPECT_EQ(text, "message\tbefore\r\nskipped\tC:\\D\\a.txt\ta file of that name is there\r\nexit code\t3\r\n");
}

}  // namespace
