// The pieces of an unattended run: the command line, the passwords file and the log.
#include <gtest/gtest.h>

#include <filesystem>

#include "extraction/CommandLine.h"
#include "extraction/PasswordsFile.h"
#include "extraction/RunLog.h"
#include "platform/Os.h"
#include "tests/unit/TestFolder.h"

namespace {

// Starts from a default TCommandLine and lets the lambda change it, so a table row names just the
// fields its line should set. Fields the lambda leaves alone are expected at their defaults, which
// is how a row also shows that a switch sets nothing else.
TCommandLine Parsed(std::function<void(TCommandLine&)> set) {
    TCommandLine expected;
    set(expected);
    return expected;
}

// Each line is parsed and the result compared as a whole struct; an expected value of {} means
// that the line leaves a default TCommandLine.
TEST(CommandLine, Parses) {
    struct Case {
        const char* line;
        TCommandLine expected;
    };
    // The /O=rename row sets only HasClashAnswer, so it relies on rename being the default
    // ClashAnswer; the flag is what tells a given /O=rename from no /O at all. In the row with "My
    // App  " the two blanks inside the folder stay and the two at the end go, giving "C:\Program
    // Files\My  App". Quotes may enclose the whole switch or just its value, with the same result.
    const Case cases[] = {
        {"setup.exe", {}},
        {"\"C:\\My Programs\\setup.exe\"", {}},
        {"setup.exe /S", Parsed([](auto& c) { c.Silent = true; })},
        {"setup.exe /s /norun", Parsed([](auto& c) { c.Silent = c.NoRun = true; })},
        {"setup.exe /?", Parsed([](auto& c) { c.ShowHelp = true; })},
        {"setup.exe /D=C:\\Dest", Parsed([](auto& c) { c.HasDestination = true, c.Destination = "C:\\Dest"; })},
        {"setup.exe /d=C:\\Dest", Parsed([](auto& c) { c.HasDestination = true, c.Destination = "C:\\Dest"; })},
        // Unquoted, the folder runs over blanks (kept as they stand) up to the next switch.
        {"setup.exe /S /D=C:\\Program Files\\My  App  ",
         Parsed([](auto& c) { c.Silent = true, c.HasDestination = true, c.Destination = "C:\\Program Files\\My  App"; })},
        {"setup.exe /D=C:\\Program Files\\App /S",
         Parsed([](auto& c) { c.Silent = true, c.HasDestination = true, c.Destination = "C:\\Program Files\\App"; })},
        {"setup.exe \"/D=C:\\Program Files\\App\" /S",
         Parsed([](auto& c) { c.Silent = true, c.HasDestination = true, c.Destination = "C:\\Program Files\\App"; })},
        {"setup.exe /D=\"C:\\Program Files\\App\" /NORUN",
         Parsed([](auto& c) { c.NoRun = true, c.HasDestination = true, c.Destination = "C:\\Program Files\\App"; })},
        {"setup.exe /LOG=C:\\my logs\\run.log /S",
         Parsed([](auto& c) { c.LogFile = "C:\\my logs\\run.log", c.Silent = true; })},
        {"setup.exe /O=rename", Parsed([](auto& c) { c.HasClashAnswer = true; })},
        {"setup.exe /o=OverWrite",
         Parsed([](auto& c) { c.HasClashAnswer = true, c.ClashAnswer = TClashAnswer::Overwrite; })},
        {"setup.exe /O=skip", Parsed([](auto& c) { c.HasClashAnswer = true, c.ClashAnswer = TClashAnswer::Skip; })},
        {"setup.exe /PASSWORDS=\"C:\\a b\\p.txt\" /Log=run.log",
         Parsed([](auto& c) { c.PasswordsFile = "C:\\a b\\p.txt", c.LogFile = "run.log"; })},
        // The relaunch protocol's parameters stay its own.
        {"setup.exe deltemp", Parsed([](auto& c) { c.ProtocolParameter = "deltemp"; })},
        {"setup.exe deltemp /S", Parsed([](auto& c) { c.ProtocolParameter = "deltemp", c.Silent = true; })},
        {"setup.exe DELTEMP", {}},          // letter case counts for it, as it always did
        {"setup.exe /S deltemp", Parsed([](auto& c) { c.Silent = true; })},  // only as the first parameter
        // Words that are no switch meant nothing before and mean nothing now.
        {"setup.exe C:\\dropped\\file.txt", {}},
    };
    for (const Case& c : cases) {
        // With false the program is not run as the relay, so a first word such as
        // C:\dropped\file.txt is passed over instead of being taken as the file to rewrite.
        TCommandLine parsed = ParseCommandLine(c.line, false);
        // The message shows just the three texts. If they look right and the comparison still
        // fails, the difference is in a flag, the clash answer or the protocol parameter.
        EXPECT_TRUE(parsed == c.expected) << c.line << ": destination [" << parsed.Destination << "] passwords ["
                                          << parsed.PasswordsFile << "] log [" << parsed.LogFile << "]";
    }
}

// The relay rewrites the file its first word names: only a full path will do, never a switch
// (a package named temp0a0.exe started with /S would delete and rewrite \S).
TEST(CommandLine, RelayTakesOnlyAFullPathFirst) {
    // The quoted first word becomes the protocol parameter without its quotes, and the words after
    // it are parsed as ordinary switches.
    TCommandLine parsed = ParseCommandLine("temp0a0.exe \"C:\\Disk 1\\setup.exe\" /S \"/D=C:\\x y\"", true);
    EXPECT_EQ(parsed.ProtocolParameter, "C:\\Disk 1\\setup.exe");
    EXPECT_TRUE(parsed.Silent);
    EXPECT_EQ(parsed.Destination, "C:\\x y");
    // A network share path counts as full although it has no drive letter.
    EXPECT_EQ(ParseCommandLine("temp0a0.exe \\\\srv\\share\\setup.exe", true).ProtocolParameter,
              "\\\\srv\\share\\setup.exe");
    // None of these begins with a full path: no word at all, a switch, the word deltemp, a bare
    // name, a name relative to a drive's current folder, a rooted name without a drive, and an
    // empty quoted word. Each must raise instead of falling back to a guess about the target.
    for (const char* line : {"temp0a0.exe", "temp0a0.exe /S /D=C:\\x /LOG=C:\\x.log", "temp0a0.exe /S",
                             "temp0a0.exe deltemp", "temp0a0.exe setup.exe", "temp0a0.exe C:setup.exe",
                             "temp0a0.exe \\setup.exe", "temp0a0.exe \"\""}) {
        EXPECT_THROW(ParseCommandLine(line, true), EBadCommandLine) << line;
        // The same lines are accepted outside the relay, which shows that the refusal comes from
        // the relay rule and not from the switches in them.
        EXPECT_NO_THROW(ParseCommandLine(line, false)) << line;
    }
}

TEST(CommandLine, RelayTargetMustBeThereAndLogNeverThePasswords) {
    TestFolder folder;
    const std::string program = folder.Path("setup.exe"), passwords = folder.Path("p.txt");
    WriteFile(program, "MZ");
    WriteFile(passwords, "secret\r\n");
    TCommandLine relay;
    relay.ProtocolParameter = program;
    EXPECT_NO_THROW(CheckSwitchFiles(relay, true));
    // This file was never created, so the same check that just passed must now fail on the missing
    // target.
    relay.ProtocolParameter = folder.Path("gone.exe");
    EXPECT_THROW(CheckSwitchFiles(relay, true), EBadCommandLine);

    TCommandLine switches;
    switches.PasswordsFile = passwords;
    switches.LogFile = folder.Path("run.log");
    EXPECT_NO_THROW(CheckSwitchFiles(switches, false));
    // Opening a log replaces the file that is there, as the RunLog test below shows, so a log
    // named like the passwords file would wipe the passwords.
    switches.LogFile = passwords;
    EXPECT_THROW(CheckSwitchFiles(switches, false), EBadCommandLine);
    // The same file by another name.
    std::filesystem::create_hard_link(os::NativePath(passwords), os::NativePath(folder.Path("again.txt")));
    // A hard link is a second directory entry for the same file. The two paths differ as text, so
    // comparing names would let this pair through; the check has to ask whether both lead to one
    // file.
    switches.LogFile = folder.Path("again.txt");
    EXPECT_THROW(CheckSwitchFiles(switches, false), EBadCommandLine);
    // The check itself must not open the log for writing: after two refusals the passwords are
    // still there byte for byte.
    EXPECT_EQ(ReadFile(passwords), "secret\r\n");
}

// Messages are compared whole. An unknown switch is quoted as it was typed, value included, while
// a repeated one is reported by its capital name: "/LOG=a.log /Log=b.log" gives "/LOG is given
// twice". For "/X /X" the unknown switch is reported, not the repetition.
TEST(CommandLine, BadCommandLines) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"setup.exe /X", "Unknown switch /X. /? lists the switches."},
        {"setup.exe /Silent", "Unknown switch /Silent. /? lists the switches."},
        {"setup.exe /", "Unknown switch /. /? lists the switches."},
        {"setup.exe /X /X", "Unknown switch /X. /? lists the switches."},
        {"setup.exe /D=C:\\a /LOGS=x", "Unknown switch /LOGS=x. /? lists the switches."},
        {"setup.exe /S=1", "The switch /S takes no value: /S=1"},
        {"setup.exe /NORUN=yes", "The switch /NORUN takes no value: /NORUN=yes"},
        {"setup.exe /D", "The switch /D= needs a folder, as in /D=C:\\Folder."},
        {"setup.exe /D=", "The switch /D= needs a folder, as in /D=C:\\Folder."},
        {"setup.exe /D=\"\"", "The switch /D= needs a folder, as in /D=C:\\Folder."},
        {"setup.exe /O=ask", "The switch /O= takes rename, overwrite or skip: /O=ask"},
        {"setup.exe /O", "The switch /O= takes rename, overwrite or skip: /O"},
        {"setup.exe /LOG=", "The switch /LOG= needs a file name."},
        {"setup.exe /PASSWORDS", "The switch /PASSWORDS= needs a file name."},
        {"setup.exe /S /s", "The switch /S is given twice."},
        {"setup.exe /O=skip /o=rename", "The switch /O is given twice."},
        {"setup.exe \"/D=C:\\a\" /d=C:\\b", "The switch /D is given twice."},
        {"setup.exe /LOG=a.log /Log=b.log", "The switch /LOG is given twice."},
    };
    for (const Case& c : cases) {
        try {
            ParseCommandLine(c.line, false);
            // Reached only when the parse did not throw. ADD_FAILURE records the failure and lets
            // the loop go on to the remaining rows.
            ADD_FAILURE() << c.line << ": accepted";
        } catch (const EBadCommandLine& e) {
            EXPECT_EQ(e.Message(), c.message) << c.line;
        }
    }
}

// A started copy of the program gets the same switches back, blanks and all.
TEST(CommandLine, SwitchesArePassedOn) {
    // SwitchesFor writes the parsed values in an order and spelling of its own, not those of the
    // line: "/norun /s" comes back as "/S /NORUN", and OVERWRITE as overwrite. A switch whose
    // value holds a blank is quoted as a whole word, while "/LOG=C:\l.log" needs no quotes.
    struct Case {
        const char* line;
        const char* switches;
    };
    const Case cases[] = {
        {"setup.exe", ""},
        {"setup.exe deltemp", ""},
        {"setup.exe /norun /s", "/S /NORUN"},
        {"setup.exe /O=OVERWRITE", "/O=overwrite"},
        {"setup.exe /D=C:\\Program Files\\App /LOG=C:\\l.log /passwords=C:\\p w.txt",
         "\"/PASSWORDS=C:\\p w.txt\" /LOG=C:\\l.log \"/D=C:\\Program Files\\App\""},
        {"setup.exe /? /O=skip", "/O=skip /?"},
    };
    for (const Case& c : cases) {
        TCommandLine parsed = ParseCommandLine(c.line, false);
        std::string switches = SwitchesFor(parsed);
        EXPECT_EQ(switches, c.switches) << c.line;
        // Parses the produced text the way a started copy would receive it, behind deltemp as the
        // first parameter. This catches a quoting mistake that the text comparison above might
        // merely repeat.
        TCommandLine again = ParseCommandLine("copy.exe deltemp " + switches, false);
        // SwitchesFor leaves the protocol parameter out, and the copy's line brings its own
        // deltemp. Without this assignment the rows that had none would differ in that field
        // alone.
        again.ProtocolParameter = parsed.ProtocolParameter;
        EXPECT_TRUE(again == parsed) << c.line;
    }
}

// Drive-relative and rooted names mean what they meant where the program was started.
TEST(CommandLine, DriveRelativePathsAreMadeFull) {
    // "C:foo" is relative to the start folder because that folder is on C:. For "D:foo" the start
    // folder says nothing about drive D:, so the root is used and the result is "D:\foo". "\foo"
    // takes just the drive of the start folder.
    struct Case {
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"C:foo", "C:\\start\\foo"},     {"c:foo\\bar", "C:\\start\\foo\\bar"}, {"C:", "C:\\start"},
        {"D:foo", "D:\\foo"},             {"D:", "D:\\"},                            {"\\foo", "C:\\foo"},
        {"foo", "C:\\start\\foo"},       {"C:\\abs", "C:\\abs"},                     {"\\\\srv\\s\\x", "\\\\srv\\s\\x"},
        {"..\\up", "C:\\start\\..\\up"},
    };
    for (const Case& c : cases) EXPECT_EQ(FullPathAgainst(c.path, "C:\\start"), c.full) << c.path;
    // A start folder that already ends with a backslash must not get a second one.
    EXPECT_EQ(FullPathAgainst("C:foo", "C:\\"), "C:\\foo");
    TCommandLine parsed = ParseCommandLine("setup.exe /D=C:out /LOG=C:run.log /PASSWORDS=\\p.txt", false);
    MakePathsAbsolute(parsed, "C:\\start");
    EXPECT_EQ(parsed.Destination, "C:\\start\\out");
    EXPECT_EQ(parsed.LogFile, "C:\\start\\run.log");
    EXPECT_EQ(parsed.PasswordsFile, "C:\\p.txt");
}

TEST(CommandLine, RelativePathsAreMadeFull) {
    TCommandLine parsed = ParseCommandLine("setup.exe /D=sub\\dir /LOG=run.log /PASSWORDS=C:\\p.txt", false);
    // The start folder is on E:, yet the passwords path stays on C: because it is already full;
    // the other two are joined to the start folder.
    MakePathsAbsolute(parsed, "E:\\start");
    EXPECT_EQ(parsed.Destination, "E:\\start\\sub\\dir");
    EXPECT_EQ(parsed.LogFile, "E:\\start\\run.log");
    EXPECT_EQ(parsed.PasswordsFile, "C:\\p.txt");
    TCommandLine rooted = ParseCommandLine("setup.exe /D=\\\\server\\share\\x", false);
    MakePathsAbsolute(rooted, "E:\\start\\");
    EXPECT_EQ(rooted.Destination, "\\\\server\\share\\x");
    // Switches that were not given must stay empty. Joining an empty name to the start folder
    // would turn an absent switch into a path.
    TCommandLine none = ParseCommandLine("setup.exe /S", false);
    MakePathsAbsolute(none, "E:\\start\\");
    EXPECT_TRUE(none.Destination.empty() && none.LogFile.empty() && none.PasswordsFile.empty());
}

TEST(PasswordsFile, Lines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF, LF and CR each end a line, and an end at the very end of the text starts no further
    // line. In "a\n\nb\r\n\r\n" the ends close "a", an empty line, "b" and another empty line,
    // which makes four. The byte 1A is kept as part of a password and does not end the text.
    const Case cases[] = {
        {"empty", "", {}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF and no last end", "one\ntwo", {"one", "two"}},
        {"CR alone", "one\rtwo\r", {"one", "two"}},
        {"empty lines kept", "a\n\nb\r\n\r\n", {"a", "", "b", ""}},
        {"blanks belong to the password", " pass word \t\r\n", {" pass word \t"}},
        {"byte-order mark dropped", "\xEF\xBB\xBFsecret\r\n", {"secret"}},
        {"8-bit bytes kept", "caf\xE9\r\n\x01\x1A\r\n", {"caf\xE9", "\x01\x1A"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TPasswordsFile(c.text).Lines(), c.lines) << c.what;
}

TEST(PasswordsFile, HoldsComparesBytes) {
    // The blank after "other" is part of that password, so the name without it does not match, and
    // neither does a different letter case.
    TPasswordsFile file("Secret\r\nother \r\n");
    EXPECT_TRUE(file.Holds(TExpectedPassword("Secret")));
    EXPECT_TRUE(file.Holds(TExpectedPassword("other ")));
    EXPECT_FALSE(file.Holds(TExpectedPassword("secret")));
    EXPECT_FALSE(file.Holds(TExpectedPassword("other")));
    // If the final CR LF opened one more, empty line, the empty password would match here.
    EXPECT_FALSE(file.Holds(TExpectedPassword("")));

    TestFolder folder;
    WriteFile(folder.Path("p.txt"), "a\r\nb");
    EXPECT_EQ(TPasswordsFile::Read(folder.Path("p.txt")).Lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(TPasswordsFile::Read(folder.Path("missing.txt")), EFOpenError);
    // A file past the bound is refused, whatever it holds, having read no more than the bound.
    WriteFile(folder.Path("huge.txt"), std::string(kLongestPasswordsFile, 'x'));
    // A file of exactly the bound is still read, here as one line without an end; one byte more
    // makes Read throw.
    EXPECT_EQ(TPasswordsFile::Read(folder.Path("huge.txt")).Lines().size(), 1u);
    WriteFile(folder.Path("huge.txt"), std::string(kLongestPasswordsFile + 1, 'x'));
    EXPECT_THROW(TPasswordsFile::Read(folder.Path("huge.txt")), EPasswordsFileTooLarge);
}

// For a plain package, whose passwords were bytes of the ANSI code page (Windows-1252 in this
// build), a line saved in that code page matches as well as one saved as UTF-8.
TEST(PasswordsFile, AnsiLinesMatchAPlainPackagesPasswords) {
    // The first line is in the ANSI code page and is not valid UTF-8; the second is UTF-8 already.
    TPasswordsFile file("caf\xE9\r\nna\xC3\xAFve\r\n");
    EXPECT_FALSE(file.Holds(TExpectedPassword("caf\xC3\xA9")));
    // Until this call just the stored bytes count. E9 is the Windows-1252 code of the letter that
    // UTF-8 writes as C3 A9, so the added reading of the first line matches the password asked
    // for.
    file.AddAnsiReadings();
    EXPECT_TRUE(file.Holds(TExpectedPassword("caf\xC3\xA9")));
    EXPECT_TRUE(file.Holds(TExpectedPassword("na\xC3\xAFve")));
    EXPECT_FALSE(file.Holds(TExpectedPassword("na\xC3\x83\xC2\xAFve")));  // a UTF-8 line is not read again as ANSI
}

// A line is made of fields parted by tabs, so a tab inside a path becomes a blank and cannot start
// a new field. CR and LF are replaced one by one, which is why "access\r\ndenied" has two blanks.
// A written file's line drops the reason it is given.
TEST(RunLog, Lines) {
    EXPECT_EQ(RunLogFileLine(TFileOutcome::Written, "C:\\D\\a.txt", "ignored"), "written\tC:\\D\\a.txt");
    EXPECT_EQ(RunLogFileLine(TFileOutcome::Skipped, "C:\\D\\b.txt", "a file of that name is there"),
              "skipped\tC:\\D\\b.txt\ta file of that name is there");
    EXPECT_EQ(RunLogFileLine(TFileOutcome::NotWritten, "C:\\D\\c\td.txt", "access\r\ndenied"),
              "not written\tC:\\D\\c d.txt\taccess  denied");
    EXPECT_EQ(RunLogMessageLine("Stopped by user!\r\nsecond"), "message\tStopped by user!  second");
    EXPECT_EQ(RunLogExitLine(3), "exit code\t3");
}

TEST(RunLog, WritesEachLineAsItHappens) {
    TestFolder folder;
    const std::string path = folder.Path("run.log");
    WriteFile(path, "an older log that is replaced");
    {
        TRunLog log(path);
        log.File(TFileOutcome::Written, "C:\\D\\caf\xC3\xA9.txt");
        // Read while the log is still open: the line has to be in the file as soon as File
        // returns, so that a run that dies later still leaves its record. The log adds the CR LF,
        // which the line functions above do not.
        EXPECT_EQ(ReadFile(path), "written\tC:\\D\\caf\xC3\xA9.txt\r\n");
        log.File(TFileOutcome::NotWritten, "C:\\D\\x", "the disk is full");
        log.Message("Stopped by user!");
        log.Finish(3);
    }
    EXPECT_EQ(ReadFile(path),
              "written\tC:\\D\\caf\xC3\xA9.txt\r\nnot written\tC:\\D\\x\tthe disk is full\r\n"
              "message\tStopped by user!\r\nexit code\t3\r\n");
    // The log's constructor makes no missing folders; it raises when the file cannot be created.
    EXPECT_THROW(TRunLog(folder.Path("no\\such\\folder\\run.log")), EFCreateError);
}

}  // namespace
