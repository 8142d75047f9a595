// The extraction run played through with answers given in advance and real files in a scratch
// folder: what is written where, what the user is told, what is linked, opened and run, and
// the exit code, for each case the run must tell apart.
#include "extraction/ExtractionRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "extraction/Archive.h"
#include "builder/ArchiveWriter.h"
#include "builder/PackageEncryption.h"
#include "crypto/ChunkFormat.h"
#include "extraction/NotWritten.h"
#include "package/ControlSections.h"
#include "package/InstallSettings.h"
#include "paths/Dirs.h"
#include "tests/unit/TestFolder.h"

namespace {

// The defaulted comparison lets a test compare the whole list of messages at once: number, order,
// exact text and icon.
struct Shown {
    std::string text;
    TMessageIcon icon;
    bool operator==(const Shown&) const = default;
};

// Stands in for the user and the system. A test sets the answers before the run and reads the
// records afterwards; files are the one thing the run handles for real, since links, opened files
// and commands are merely noted here.
class FakeHost : public TExtractionHost {
public:
    // The package.
    std::map<std::string, std::string> sections;
    // Answers.
    bool packagePasswordTyped = true;
    bool destinationChosen = true;
    // The fixture's Run sets this to its own destination folder, so a test that wants another one
    // has to call RunExtraction itself.
    std::string destination;
    // The key is the full path at the destination, not the section's name, because that is what
    // AskFilePassword is given.
    std::map<std::string, bool> filePasswordTyped;  // by destination path; typed when absent
    std::map<std::string, TClashAnswer> clashAnswers;  // by file name; Overwrite when absent
    std::string stopAtFile;  // the stop button is pressed while this file is shown
    // What the user types at a password question of an encrypted package, one after another
    // until one matches; none matching: the dialog is left with Skip or Cancel.
    std::vector<std::string> tries;
    uint32_t msPerTick = 1;  // the clock moves by this much every time it is read
    bool licenceAccepted = true;
    std::string givenDestination;  // /D=; empty: none
    bool clashGiven = false;       // /O=
    TClashAnswer givenClash = TClashAnswer::Skip;
    bool asksClashes = true;       // false: a silent run's AskClash
    int64_t freeBytes = -1;        // unknown
    std::map<TKnownFolder, std::string> knownFolders;
    // How a started command ends; started with exit code 0 when not set.
    std::function<TCommandEnd(const TSetupCommand&)> onStart;

    // What the run did.
    std::vector<TDestinationRow> rows;
    std::vector<std::string> asked;  // questions, in order
    std::vector<Shown> messages;
    std::vector<std::string> shortcuts;  // "link name -> target"
    std::vector<std::string> opened, run;
    std::string proposed;               // the folder AskDestination was given
    std::vector<std::string> started;   // "program|parameters|folder|wait"
    std::vector<std::string> finished;  // finish messages
    std::vector<std::string> freeAsked; // folders whose free space was asked
    // sectionsShown starts at -1 so that a run which never reached BeginProgress differs from one
    // that announced no sections.
    int overall = 0, sectionsShown = -1, repaints = 0;
    bool progressOpen = false, closed = false, stop = false;
    uint32_t ticks = 0;

    // The password a gate's question expects; a key's question tells none.
    static std::string Expected(const TPasswordMatch& match) {
        // A key match is one that a password is tried on, so the log gets a fixed "(key)" in its
        // place. A gate's match does carry the expected password, and logging it shows which of
        // several passwords the run chose.
        return match.IsKey() ? "(key)" : std::string(match.Expected());
    }
    // A gate's question is settled by the flag alone. For a key the passwords are tried in order
    // and the first that matches ends the search, so those after it cost no derivation; an empty
    // list means that the question is left unanswered.
    bool Answer(const TPasswordMatch& match, bool typed) const {
        if (!match.IsKey()) return typed;
        for (const std::string& password : tries)
            if (match.Matches(password)) return true;
        return false;
    }

    // The view points into held_, so it is good until the next call, which overwrites it. A
    // section that is not there reads as empty, just like one that is there without bytes.
    std::string_view SectionData(const std::string& name) override {
        auto found = sections.find(name);
        held_ = found == sections.end() ? std::string() : found->second;
        return held_;
    }
    bool AskPackagePassword(const TPasswordMatch& match) override {
        asked.push_back("package password " + Expected(match));
        return Answer(match, packagePasswordTyped);
    }
    bool AskLicence(const std::string& licence, bool rtf) override {
        asked.push_back(std::string("licence ") + (rtf ? "rtf " : "text ") + licence);
        return licenceAccepted;
    }
    // The folder is left untouched when none was given, so the caller must go by the result.
    bool GivenDestination(std::string& folder) override {
        if (givenDestination.empty()) return false;
        folder = givenDestination;
        return true;
    }
    std::string KnownFolder(TKnownFolder known) override { return knownFolders[known]; }
    int64_t FreeBytes(const std::string& folder) override {
        freeAsked.push_back(folder);
        return freeBytes;
    }
    // Returns whether a clash answer was settled on the command line; `answer` keeps its value if
    // not.
    bool GivenClashAnswer(TClashAnswer& answer) override {
        if (clashGiven) answer = givenClash;
        return clashGiven;
    }
    bool AsksClashes() override { return asksClashes; }
    // The command is noted before onStart decides how it ends, so a program that fails to start is
    // listed in `started` as well. onStart runs while the extracted files are still in place,
    // which lets a test look at them at that moment.
    TCommandEnd Start(const TSetupCommand& command, bool wait) override {
        started.push_back(command.Program + "|" + command.Parameters + "|" + command.Folder + "|" + (wait ? "wait" : "no wait"));
        if (onStart) return onStart(command);
        return {.Started = true, .ExitCode = 0, .Problem = {}};
    }
    void Finish(const std::string& text) override { finished.push_back(text); }
    // `folder` arrives holding the run's proposal and leaves holding the user's choice, so the
    // proposal has to be saved first. When the dialog is cancelled it stays as it was.
    bool AskDestination(const std::vector<TDestinationRow>& given, std::string& folder) override {
        rows = given;
        proposed = folder;
        asked.push_back("destination");
        if (destinationChosen) folder = destination;
        return destinationChosen;
    }
    // A path that has no entry counts as typed, so a test lists only the files whose password the
    // user does not give. For an encrypted package the entry plays no part and `tries` decides.
    bool AskFilePassword(const TPasswordMatch& match, const std::string& path) override {
        asked.push_back("file password " + Expected(match) + " for " + path);
        auto found = filePasswordTyped.find(path);
        return Answer(match, found == filePasswordTyped.end() || found->second);
    }
    TClashAnswer AskClash(const std::string& fileName, const std::string& folder) override {
        asked.push_back("clash " + fileName + " in " + folder);
        auto found = clashAnswers.find(fileName);
        return found == clashAnswers.end() ? TClashAnswer::Overwrite : found->second;
    }
    void BeginProgress(int count) override {
        sectionsShown = count;
        progressOpen = true;
    }
    // The button is pressed while the named file is being shown, before it is written; the run
    // learns of it when it next calls StopRequested.
    void ShowFile(const std::string& fileName) override {
        if (!stopAtFile.empty() && fileName == stopAtFile) stop = true;
    }
    // These checks run in each test that writes files: a percentage must lie from 0 to 100 and may
    // come only between BeginProgress and EndProgress.
    void ShowFilePercent(int percent) override {
        EXPECT_TRUE(progressOpen);
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        ++repaints;
    }
    void StepOverall() override { ++overall; }
    void EndProgress() override { progressOpen = false; }
    void ProcessMessages() override {}
    bool StopRequested() override { return stop; }
    // Time passes only by being read, which makes pacing repeatable: after the run `ticks` is the
    // number of readings times msPerTick.
    uint32_t TickCount() override { return ticks += msPerTick; }
    void Message(const std::string& text, TMessageIcon icon) override {
        messages.push_back({text, icon});
    }
    // The target is mapped to the destination here, so the expected lines can hold real paths
    // while the record may still carry the placeholder.
    void MakeShortcut(const TShortcutRecord& record, const std::string& destFolder) override {
        shortcuts.push_back(record.LinkName + " -> " + MapRoot(record.Target, destFolder));
    }
    void Open(const std::string& path) override { opened.push_back(path); }
    void Run(const std::string& command) override { run.push_back(command); }
    void Close() override { closed = true; }

private:
    // Owns the bytes that SectionData last returned a view of.
    std::string held_;
};

// Builds an archive with a single member in memory. `damage` works on the writer after the member
// was added and before the bytes are written, so a header or checksum it changes no longer agrees
// with the data. Without it the archive is sound.
std::string Archive(const std::string& memberName, const std::string& data, MemberMethod method = MemberMethod::Stored,
                    const std::function<void(ArchiveWriter&)>& damage = {}) {
    ArchiveWriter writer;
    ArchiveMemberSource member;
    member.name = memberName;
    member.data = data;
    member.method = method;
    writer.Add(member);
    if (damage) damage(writer);
    return writer.Bytes();
}

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
// returned.
std::string Leaf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// Text with little repetition, so that LZH and RLE members hold real codes.
std::string Varied(size_t size) {
    // The generator starts from a fixed state, so the text is the same in each run, and a shorter
    // text is the beginning of a longer one: Varied(300) is the first 300 bytes of Varied(5000).
    // The multiplication wraps around in 32 unsigned bits, which the language defines.
    std::string text;
    uint32_t state = 7;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += 'w';
        text += std::to_string(state >> 20);
        text += state & 0x100 ? "\r\n" : " ";
    }
    return text.substr(0, size);
}

// A package being put together for one case: its sections in image order.
struct Package {
    // A list of pairs and not a map, because the order matters and one name may occur many times,
    // as with the 30000 nameless sections below.
    std::vector<std::pair<std::string, std::string>> sections;
    std::vector<std::pair<std::string, std::string>> passwords;  // section name, password
    std::string packagePassword;
    package::TKeyRing* keys = nullptr;  // an encrypted package's
    bool extractToTemp = false;
    std::string openAfter;
    std::string runAfter;
    TInstallSettings install;
    std::string licence;  // empty: none

    // Names the member after the last part of the path, as the run expects; a member whose name
    // leads elsewhere has to be added with Raw. Returns the package itself so that calls can be
    // chained.
    Package& File(const std::string& path, const std::string& data, MemberMethod method = MemberMethod::Stored) {
        return Raw("<root>\\" + path, Archive(Leaf(path), data, method));
    }
    // Takes name and bytes as they are, which lets a test add sections that are damaged, empty or
    // misnamed.
    Package& Raw(const std::string& name, const std::string& archive) {
        sections.emplace_back(name, archive);
        return *this;
    }
    Package& Shortcuts(const std::string& list) { return Raw("SHORTCUT.PAK", Archive("shortcut.lst", list)); }
};

// Every file below `folder` with its bytes, as "relative path=bytes"; folders as "path\".
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> entries;
    const std::filesystem::path root = os::NativePath(folder);
    // A folder that does not exist gives the same empty list as an empty one. Where the difference
    // matters, a test has to ask for the folder's existence itself.
    if (!std::filesystem::exists(root)) return entries;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = TestFolder::Backslashed(std::filesystem::relative(entry.path(), root).string());
        if (entry.is_directory())
            entries.push_back(relative + "\\");
        else
            entries.push_back(relative + "=" + ReadFile(TestFolder::Backslashed(entry.path().string())));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

struct Outcome {
    TExitCode code;
    FakeHost host;
};

// Runs a Package against real files in a scratch folder. The members are public because some cases
// hold functions that prepare the destination through a reference to the fixture.
class ExtractionRunTest : public ::testing::Test {
public:
    TestFolder folder;
    // Initialised from `folder`, which therefore has to be declared before it.
    std::string dest = folder.Path("dest");

    // The destination is made once for a test. A test that loops over several cases empties and
    // remakes it for each, so that no case finds the files of the one before.
    void SetUp() override { std::filesystem::create_directory(os::NativePath(dest)); }

    // Runs the package with the host's answers; the scratch folder outside the destination
    // must end as it began (the run writes nothing through the current folder).
    TExitCode Run(const Package& package, FakeHost& host) {
        host.destination = dest;
        TRunPackage run;
        // Sections receives all the names, Walked only those the run goes through as files, plus
        // the shortcut list; other control sections are left out of it.
        for (const auto& [name, bytes] : package.sections) {
            host.sections[name] = bytes;
            run.Sections.push_back(name);
            if (name == package::kShortcutSection || !package::IsControlSectionName(name)) run.Walked.push_back(name);
        }
        // The two lists belong together by position, so a name and its password are added in the
        // same step.
        for (const auto& [name, password] : package.passwords) {
            run.ProtectedFiles.Add(name);
            run.FilePasswords.Add(password);
        }
        run.PackagePassword = package.packagePassword;
        run.Keys = package.keys;
        run.ExtractToTemp = package.extractToTemp;
        // The folder is named but not made here, and the name ends in a backslash. A test that
        // extracts to it creates it first or checks that it never appears.
        run.TempFolder = folder.Path("temp\\");
        run.OpenAfterPath = package.openAfter;
        run.RunAfter = !package.runAfter.empty();
        run.RunAfterCommand = package.runAfter;
        run.Install = package.install;
        run.HasLicence = !package.licence.empty();
        run.Licence = package.licence;
        // The flag follows from how the text begins, so a test sets nothing but the licence
        // itself.
        run.LicenceRtf = package.licence.rfind("{\\rtf", 0) == 0;
        // Taken just before the run, so files a test placed beside the destination belong to the
        // expected state.
        const std::vector<std::string> outsideBefore = Outside();
        const TExitCode code = RunExtraction(host, run);
        EXPECT_EQ(Outside(), outsideBefore) << "something changed outside the destination";
        // Holds for each way a run can end, including a stop, a failure and a cancel before the
        // progress was opened.
        EXPECT_FALSE(host.progressOpen);
        return code;
    }

    // The prefix ends in a backslash and also matches the entry of the destination folder itself,
    // so a run may create that folder without this counting as a change. Anything else in the
    // scratch folder counts, the temporary folder included.
    std::vector<std::string> Outside() {
        std::vector<std::string> entries;
        for (const std::string& entry : Tree(folder.Path()))
            if (entry.rfind("dest\\", 0) != 0) entries.push_back(entry);
        return entries;
    }
    std::vector<std::string> Dest() { return Tree(dest); }
    void Put(const std::string& relative, const std::string& bytes) { WriteFile(dest + "\\" + relative, bytes); }
    void MakeFolder(const std::string& relative) {
        std::filesystem::create_directories(os::NativePath(dest + "\\" + relative));
    }
};

using Lines = std::vector<std::string>;

// Expected boxes are put together by the same function the run uses, so these tests check which
// files are named, with what reasons and in what order. The wording is checked against literal
// text in the NotWrittenText test.
std::string NotWrittenBox(const std::vector<TNotWritten>& files) { return NotWrittenText(files); }

TEST_F(ExtractionRunTest, EveryMethodIntoNestedFolders) {
    Package package;
    package.File("readme.txt", "Read me.\r\n")
        .File("docs\\manual.txt", std::string(3000, 'a') + "manual", MemberMethod::Rle)
        .File("docs\\img\\logo.bin", Varied(40000), MemberMethod::Lzh)
        .File("empty.txt", "");
    package.openAfter = "<root>\\readme.txt";
    package.runAfter = "setup <root>";
    FakeHost host;
    EXPECT_EQ(Run(package, host), TExitCode::Success);
    // The folders appear although no section names them: docs and docs\img are made for the files
    // below them. A file without any bytes is created as well.
    EXPECT_EQ(Dest(), (Lines{"docs\\", "docs\\img\\", "docs\\img\\logo.bin=" + Varied(40000),
                             "docs\\manual.txt=" + std::string(3000, 'a') + "manual", "empty.txt=",
                             "readme.txt=Read me.\r\n"}));
    // One row for each file, in the order of the sections. A file directly below the root shows
    // the placeholder as its folder, others their folder relative to it.
    EXPECT_EQ(host.rows, (std::vector<TDestinationRow>{
                             {"readme.txt", "<root>"}, {"manual.txt", "docs"}, {"logo.bin", "docs\\img"},
                             {"empty.txt", "<root>"}}));
    EXPECT_EQ(host.sectionsShown, 4);
    EXPECT_EQ(host.overall, 4);
    EXPECT_EQ(host.messages, std::vector<Shown>{});
    EXPECT_EQ(host.opened, Lines{dest + "\\readme.txt"});
    // The command reaches the host with its placeholder unchanged, because RunAfterRoot is not
    // set; the file to open, by contrast, was mapped to the destination.
    EXPECT_EQ(host.run, Lines{"setup <root>"});
    EXPECT_TRUE(host.closed);
}

// Each file that cannot be written is named once, with its reason, in one box at the end;
// the files around it arrive, and nothing is opened or run afterwards.
TEST_F(ExtractionRunTest, FilesNotWrittenAreReportedWithTheirReason) {
    // Halves the stored bytes and leaves the header as it was, so the archive ends before the size
    // it declares is reached.
    auto truncated = [](ArchiveWriter& w) { w.Members()[0].stored.resize(w.Members()[0].stored.size() / 2); };
    // An exclusive or with a value other than zero changes the checksum whatever it was.
    auto badSum = [](ArchiveWriter& w) { w.Members()[0].header.checksum ^= 0x55; };
    // Each case places one bad section between two good files. `prepare` may put something in its
    // way first and is empty where nothing is needed; `reason` is the text the user must be shown
    // for it.
    struct Case {
        const char* title;
        std::function<void(ExtractionRunTest&)> prepare;
        std::string section;
        std::string archive;
        const char* reason;
    } cases[] = {
        {"a folder stands where the file goes", [](ExtractionRunTest& t) { t.MakeFolder("in-the-way.txt"); },
         "<root>\\in-the-way.txt", Archive("in-the-way.txt", "x"), reason::kFolderInTheWay},
        {"a file stands where its folder goes", [](ExtractionRunTest& t) { t.Put("blocked", "user's file"); },
         "<root>\\blocked\\below.txt", Archive("below.txt", "x"), reason::kFolderNotMade},
        {"a stored member that ends early", {}, "<root>\\stored.txt", Archive("stored.txt", Varied(5000),
                                                                             MemberMethod::Stored, truncated),
         reason::kDamaged},
        {"a stored member with a byte changed", {}, "<root>\\flipped.txt",
         Archive("flipped.txt", Varied(5000), MemberMethod::Stored, [](ArchiveWriter& w) { w.Members()[0].stored[2500] ^= 1; }),
         reason::kDamaged},
        {"a stored member of 100 bytes declaring 10,240", {}, "<root>\\declared.txt",
         Archive("declared.txt", Varied(100), MemberMethod::Stored,
                 [](ArchiveWriter& w) { w.Members()[0].header.expandedSize = 10240; }),
         reason::kDamaged},
        {"an RLE member with a bad checksum", {}, "<root>\\rle.txt",
         Archive("rle.txt", std::string(5000, 'r'), MemberMethod::Rle, badSum), reason::kDamaged},
        {"an LZH member with a bad checksum", {}, "<root>\\lzh.txt",
         Archive("lzh.txt", Varied(20000), MemberMethod::Lzh, badSum), reason::kDamaged},
        {"an LZH member that ends early", {}, "<root>\\lzh-cut.txt",
         Archive("lzh-cut.txt", Varied(20000), MemberMethod::Lzh, truncated), reason::kDamaged},
        {"an unknown method", {}, "<root>\\method.txt",
         Archive("method.txt", "m", MemberMethod::Stored, [](ArchiveWriter& w) { w.SetCompressId("XYZ"); }),
         reason::kDamaged},
        {"an empty section", {}, "<root>\\empty-section.txt", "", reason::kDamaged},
        // Found wanting only once its file has been made: the empty file goes again.
        {"an archive that declares no bytes", {}, "<root>\\no-bytes.txt",
         Archive("no-bytes.txt", "x", MemberMethod::Stored, [](ArchiveWriter& w) { w.SetTotalSize(0); }),
         reason::kDamaged},
        {"a name that leaves the destination", {}, "<root>\\..\\escape.txt", Archive("escape.txt", "x"),
         reason::kLeadsOutside},
        {"a member named unlike its section", {}, "<root>\\member.txt", Archive("..\\escape.txt", "x"),
         reason::kLeadsOutside},
        {"a section without the placeholder", {}, "escape.txt", Archive("escape.txt", "x"), reason::kLeadsOutside},
        {"a folder name past the system's limit", {}, "<root>\\" + std::string(256, 'p') + "\\long.txt",
         Archive("long.txt", "x"), reason::kPathTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        if (c.prepare) c.prepare(*this);
        // Taken after `prepare`, so whatever stood in the way is part of what must still be there
        // at the end.
        const Lines before = Dest();
        Package package;
        package.File("first.txt", "first").Raw(c.section, c.archive).File("last.txt", "last", MemberMethod::Rle);
        package.Shortcuts("<root>\\first.txt\r\nDesktop\r\n\r\nFirst\r\n" + c.section + "\r\nDesktop\r\n\r\nBad\r\n");
        package.openAfter = "<root>\\first.txt";
        package.runAfter = "run";
        FakeHost host;
        EXPECT_EQ(Run(package, host), TExitCode::FilesNotWritten);
        Lines expected = before;
        expected.push_back("first.txt=first");
        expected.push_back("last.txt=last");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Dest(), expected);
        // The box names the path at the destination. A section without the placeholder has nothing
        // to map and appears under its own name.
        EXPECT_EQ(host.messages,
                  (std::vector<Shown>{{NotWrittenBox({{MapRoot(c.section, dest), c.reason}}), TMessageIcon::Warning}}));
        // No link to the missing file, nothing opened or run.
        EXPECT_EQ(host.shortcuts, Lines{"First -> " + dest + "\\first.txt"});
        // The package asks for first.txt to be opened, and that file did arrive; the one failure
        // elsewhere is enough to hold this back, along with the command. The link to first.txt is
        // still made.
        EXPECT_EQ(host.opened, Lines{});
        EXPECT_EQ(host.run, Lines{});
        EXPECT_TRUE(host.closed);
    }
}

// A file and a folder of the same name in one package: the file arrives, the files below the
// folder are reported, and nothing lands anywhere else (the current folder least of all).
TEST_F(ExtractionRunTest, FileAndFolderOfTheSameName) {
    // The sections are handled in order, so the file `a` is already there when a\a.txt needs a
    // folder of that name. That leads to kFolderNotMade, the reason also given when a user's file
    // is in the way.
    Package package;
    package.File("a", "file a").File("a\\a.txt", "below a");
    FakeHost host;
    EXPECT_EQ(Run(package, host), TExitCode::FilesNotWritten);
    EXPECT_EQ(Dest(), Lines{"a=file a"});
    EXPECT_EQ(host.messages, (std::vector<Shown>{{NotWrittenBox({{dest + "\\a\\a.txt", reason::kFolderNotMade}}),
                                                  TMessageIcon::Warning}}));
}

TEST_F(ExtractionRunTest, DamagedMemberNeverReplacesAnExistingFile) {
    // The fake answers Overwrite for a name it has no entry for, so the run has leave to replace
    // this file, and only the damage in the member can hold it back.
    Put("keep.txt", "the user's own");
    Package package;
    package.Raw("<root>\\keep.txt", Archive("keep.txt", Varied(9000), MemberMethod::Lzh, [](ArchiveWriter& w) {
        w.Members()[0].header.checksum += 1;
    }));
    FakeHost host;
    EXPECT_EQ(Run(package, host), TExitCode::FilesNotWritten);
    // The old bytes survive even though overwriting was agreed to and a damaged LZH member shows
    // its bad checksum only after it has been expanded. The existing file must therefore stay
    // untouched until the new one has proved whole.
    EXPECT_EQ(Dest(), Lines{"keep.txt=the user's own"});
    EXPECT_EQ(host.asked, (Lines{"destination", "clash keep.txt in " + dest}));
}

// Name clashes: each answer, and a rename that finds the old name taken.
TEST_F(ExtractionRunTest, NameClashAnswers) {
    for (const char* name : {"r", "o", "s", "e"}) Put(std::string(name) + ".txt", std::string("old ") + name);
    // Rename puts `old` before the name of the existing file, so e.txt would become olde.txt. That
    // name is taken here, while oldr.txt is free for r.txt.
    Put("olde.txt", "older e");
    Package package;
    for (const char* name : {"r", "o", "s", "e"})
        package.File(std::string(name) + ".txt", std::string("new ") + name, MemberMethod::Rle);
    FakeHost host;
    host.clashAnswers = {{"r.txt", TClashAnswer::Rename},
                         {"o.txt", TClashAnswer::Overwrite},
                         {"s.txt", TClashAnswer::Skip},
                         {"e.txt", TClashAnswer::Rename}};
    // e.txt alone makes this a failure: its rename was asked for and could not be done. The skip
    // of s.txt was the user's wish and does not count.
    EXPECT_EQ(Run(package, host), TExitCode::FilesNotWritten);
    EXPECT_EQ(Dest(), (Lines{"e.txt=old e", "o.txt=new o", "olde.txt=older e", "oldr.txt=old r", "r.txt=new r",
                             "s.txt=old s"}));
    // The failed rename is told at once, and the same file is listed again in the box at the end.
    // The first text is compared letter for letter with what the run shows.
    const std::vector<Shown> expected = {
        {"Unable to rename old file. Maybe another file named \"olde.txt\" already exists in the directory. This file "
         "will be skipepd.",
         TMessageIcon::Warning},
        {NotWrittenBox({{dest + "\\e.txt", reason::kNotRenamed}}), TMessageIcon::Warning},
    };
    EXPECT_EQ(host.messages, expected);
}

// What the user chose is no failure: a skipped file password or a kept file is not listed.
TEST_F(ExtractionRunTest, UsersChoicesAreNotFailures) {
    Put("kept.txt", "mine");
    Package package;
    package.File("a.txt", "a").File("b.txt", "b").File("kept.txt", "theirs").File("sub\\c.txt", "c");
    package.passwords = {{"<root>\\a.txt", "pa"}, {"<ROOT>\\SUB\\C.TXT", "pc"}, {"<root>\\sub\\c.txt", "other"}};
    package.runAfter = "go";
    FakeHost host;
    // Leaving the password question skips a.txt and lets the run go on, unlike the package's
    // password, which ends it.
    host.filePasswordTyped[dest + "\\a.txt"] = false;
    host.clashAnswers["kept.txt"] = TClashAnswer::Skip;
    EXPECT_EQ(Run(package, host), TExitCode::Success);
    EXPECT_EQ(Dest(), (Lines{"b.txt=b", "kept.txt=mine", "sub\\", "sub\\c.txt=c"}));
    // c.txt has two entries that differ in case. The question expects pc, so names are compared
    // without regard to case and the first match wins. b.txt has no password and raises no
    // question.
    EXPECT_EQ(host.asked, (Lines{"destination", "file password pa for " + dest + "\\a.txt",
                                 "clash kept.txt in " + dest, "file password pc for " + dest + "\\sub\\c.txt"}));
    // Of four sections a.txt is left out before the bar moves; kept.txt counts although nothing
    // was written for it.
    EXPECT_EQ(host.overall, 3);  // the skipped section does not move the bar
    EXPECT_EQ(host.messages, std::vector<Shown>{});
    EXPECT_EQ(host.run, Lines{"go"});
}

TEST_F(ExtractionRunTest, CancelledBeforeAnythingIsWritten) {
    // `asked` holds the questions that came up before the run ended: whoever fails at the
    // package's password is not asked for a destination.
    struct Case {
        const char* title;
        bool passwordTyped, destinationChosen;
        Lines asked;
    } cases[] = {
        {"package password", false, true, {"package password pw"}},
        {"destination", true, false, {"package password pw", "destination"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Package package;
        package.File("a.txt", "a");
        package.packagePassword = "pw";
        package.runAfter = "go";
        FakeHost host;
        host.packagePasswordTyped = c.passwordTyped;
        host.destinationChosen = c.destinationChosen;
        EXPECT_EQ(Run(package, host), TExitCode::Cancelled);
        EXPECT_EQ(host.asked, c.asked);
        EXPECT_EQ(host.sectionsShown, -1);
        // A cancel at a question returns without calling Close, whereas a run that is stopped
        // while writing does call it.
        EXPECT_FALSE(host.closed);
        EXPECT_EQ(Dest(), Lines{});
        EXPECT_EQ(host.run, Lines{});
    }
}

// A stop ends the run before the next file: the stop message, then the files that failed
// before it; no link, nothing opened or run.
TEST_F(ExtractionRunTest, StopEndsTheRunBeforeTheNextFile) {
    // A failure outweighs the stop in the exit code, since FilesNotWritten tells the caller more
    // than that the user gave up.
    struct Case {
        const char* title;
        bool failureFirst;
        TExitCode code;
    } cases[] = {{"only stopped", false, TExitCode::Cancelled}, {"a failure before the stop", true,
                                                                 TExitCode::FilesNotWritten}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        // A folder with the file's name makes bad.txt fail before the stop comes.
        if (c.failureFirst) MakeFolder("bad.txt");
        Package package;
        package.Shortcuts("<root>\\one.txt\r\nDesktop\r\n\r\nOne\r\n")
            .File("bad.txt", "bad")
            .File("one.txt", "one")
            .File("two.txt", "two");
        package.openAfter = "<root>\\one.txt";
        FakeHost host;
        // one.txt has been written by the time two.txt is shown, so the stop falls between two
        // files and leaves no partial one behind.
        host.stopAtFile = "two.txt";
        EXPECT_EQ(Run(package, host), c.code);
        // The order is fixed: the message about the stop comes first, with an error icon, and the
        // box of failed files second, with a warning icon.
        std::vector<Shown> expected = {{kStoppedText, TMessageIcon::Error}};
        if (c.failureFirst)
            expected.push_back({NotWrittenBox({{dest + "\\bad.txt", reason::kFolderInTheWay}}), TMessageIcon::Warning});
        EXPECT_EQ(host.messages, expected);
        EXPECT_EQ(Dest(), c.failureFirst ? (Lines{"bad.txt\\", "one.txt=one"}) : (Lines{"bad.txt=bad", "one.txt=one"}));
        // The shortcut list is the first section of the package and its target one.txt was
        // written, and still no link is made; links are left until the files are done.
        EXPECT_EQ(host.shortcuts, Lines{});
        EXPECT_EQ(host.opened, Lines{});
        EXPECT_TRUE(host.closed);
    }
}

// The shortcut list is read from its section: wherever its member's name points, nothing is
// written for it, and a list that cannot be read is reported like a file.
TEST_F(ExtractionRunTest, ShortcutListIsReadFromTheSection) {
    // Four lines make one record: target, place, folder and link name. The folder line is empty
    // for the first link and Acme for the second.
    const std::string list = "<root>\\bin\\tool.exe\r\nDesktop\r\n\r\nTool\r\n<root>\\doc.txt\r\nStart Menu "
                             "Programs\r\nAcme\r\nDoc\r\n";
    struct Case {
        const char* title;
        std::string archive;
        Lines shortcuts;
        std::vector<TNotWritten> notWritten;
    } cases[] = {
        {"stored", Archive("shortcut.lst", list), {"Tool -> " + dest + "\\bin\\tool.exe", "Doc -> " + dest + "\\doc.txt"}, {}},
        {"LZH", Archive("shortcut.lst", list, MemberMethod::Lzh),
         {"Tool -> " + dest + "\\bin\\tool.exe", "Doc -> " + dest + "\\doc.txt"}, {}},
        {"named like a file beside the package", Archive("first.txt", list),
         {"Tool -> " + dest + "\\bin\\tool.exe", "Doc -> " + dest + "\\doc.txt"}, {}},
        {"damaged", Archive("shortcut.lst", list, MemberMethod::Lzh, [](ArchiveWriter& w) {
             w.Members()[0].header.checksum ^= 1;
         }),
         {}, {{"SHORTCUT.PAK", reason::kDamaged}}},
        {"a member name leading elsewhere", Archive("..\\shortcut.lst", list), {},
         {{"SHORTCUT.PAK", reason::kLeadsOutside}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        // Lies beside the destination with the same name as the member in one of the cases. If the
        // list were unpacked under its member's name, this file would be the one to suffer.
        WriteFile(folder.Path("first.txt"), "beside the package");
        Package package;
        package.Raw("SHORTCUT.PAK", c.archive).File("bin\\tool.exe", "MZ").File("doc.txt", "doc");
        FakeHost host;
        // A list that cannot be read makes the run end as incomplete even though both files
        // arrive.
        EXPECT_EQ(Run(package, host), c.notWritten.empty() ? TExitCode::Success : TExitCode::FilesNotWritten);
        EXPECT_EQ(host.shortcuts, c.shortcuts);
        EXPECT_EQ(Dest(), (Lines{"bin\\", "bin\\tool.exe=MZ", "doc.txt=doc"}));
        EXPECT_EQ(ReadFile(folder.Path("first.txt")), "beside the package");
        if (c.notWritten.empty())
            EXPECT_EQ(host.messages, std::vector<Shown>{});
        else
            EXPECT_EQ(host.messages, (std::vector<Shown>{{NotWrittenBox(c.notWritten), TMessageIcon::Warning}}));
    }
}

// Into the temporary folder: no destination question, no clash question, the file replaced.
TEST_F(ExtractionRunTest, ExtractToTempAsksNothing) {
    // This test calls RunExtraction directly, because the fixture's Run treats a change in the
    // temporary folder as an error.
    std::filesystem::create_directory(os::NativePath(folder.Path("temp")));
    WriteFile(folder.Path("temp\\a.txt"), "old a");
    Package package;
    package.File("a.txt", "new a").File("sub\\b.txt", "b", MemberMethod::Lzh);
    package.extractToTemp = true;
    package.openAfter = "<root>\\a.txt";
    FakeHost host;
    // Would be returned only by AskDestination; as no question is logged, it has no effect.
    host.destination = "unused";
    TRunPackage run;
    for (const auto& [name, bytes] : package.sections) {
        host.sections[name] = bytes;
        // The package has no control sections, so both lists hold the same names.
        run.Sections.push_back(name);
        run.Walked.push_back(name);
    }
    run.ExtractToTemp = true;
    run.TempFolder = folder.Path("temp\\");
    run.OpenAfterPath = package.openAfter;
    EXPECT_EQ(RunExtraction(host, run), TExitCode::Success);
    EXPECT_EQ(host.asked, Lines{});
    // The old a.txt is replaced without a clash question, and the file to open is looked up in the
    // temporary folder as well.
    EXPECT_EQ(Tree(folder.Path("temp")), (Lines{"a.txt=new a", "sub\\", "sub\\b.txt=b"}));
    EXPECT_EQ(host.opened, Lines{folder.Path("temp\\a.txt")});
}

// A long file repaints by the clock, not by the block, and the repaints keep coming while it lasts.
TEST_F(ExtractionRunTest, ProgressIsPacedByTime) {
    const std::string big = Varied(4'000'000);
    // With 1 ms for a reading little time may pass, so no repaint is demanded. With 1000 ms for a
    // reading at least 10 must come, which fails if repainting ends after the first few.
    struct Case {
        uint32_t msPerTick;
        int fewest;
    } cases[] = {{1, 0}, {1000, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msPerTick);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        Package package;
        package.File("big.bin", big);
        FakeHost host;
        host.msPerTick = c.msPerTick;
        EXPECT_EQ(Run(package, host), TExitCode::Success);
        // Never more often than the interval allows on the fake clock.
        EXPECT_LE(static_cast<uint64_t>(host.repaints), host.ticks / kRepaintIntervalMs + 1);
        EXPECT_GE(host.repaints, c.fewest);
    }
}

// A tail of start words after the last section reads as thousands of sections without a
// name: each is refused, and the box names the first few and counts the rest.
TEST_F(ExtractionRunTest, ThousandsOfRefusedSectionsMakeOneShortBox) {
    Package package;
    package.File("good.txt", "good");
    // All of them have the empty name, so the host keeps one empty entry for them, while the run's
    // lists hold 30000. Lacking the placeholder, each is refused as leading outside the
    // destination.
    for (int i = 0; i < 30000; ++i) package.Raw("", "");
    FakeHost host;
    EXPECT_EQ(Run(package, host), TExitCode::FilesNotWritten);
    EXPECT_EQ(Dest(), Lines{"good.txt=good"});
    // The lines start with a blank and a dash because the name before the dash is empty. good.txt
    // arrived and is not counted, so the rest is 30000 less the number shown.
    std::string box = std::string(kNotWrittenHeading) + "\r\n";
    for (size_t i = 0; i < kMostFilesInBox; ++i) box += "\r\n - " + std::string(reason::kLeadsOutside);
    box += "\r\nand " + std::to_string(30000 - kMostFilesInBox) + " more files";
    EXPECT_EQ(host.messages, (std::vector<Shown>{{box, TMessageIcon::Warning}}));
}

// ---- the installer's settings (INSTALL.PAK, LICENCE.PAK)

// The licence comes after the package password and before the destination; declined, the run
// ends as cancelled at the destination does: nothing written, nothing closed.
TEST_F(ExtractionRunTest, TheLicenceIsAcceptedBeforeTheDestination) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        Package package;
        package.File("a.txt", "a");
        package.packagePassword = "pw";
        package.licence = "{\\rtf1 Terms}";
        FakeHost host;
        // The text begins with {\rtf, so the question must be logged as rtf and not as text.
        host.licenceAccepted = accepted;
        EXPECT_EQ(Run(package, host), accepted ? TExitCode::Success : TExitCode::Cancelled);
        const Lines asked = accepted ? Lines{"package password pw", "licence rtf {\\rtf1 Terms}", "destination"}
                                     : Lines{"package password pw", "licence rtf {\\rtf1 Terms}"};
        EXPECT_EQ(host.asked, asked);
        EXPECT_EQ(Dest(), accepted ? Lines{"a.txt=a"} : Lines{});
        // Closed only after a run that went through; a declined licence returns as a cancelled
        // question does.
        EXPECT_EQ(host.closed, accepted);
    }
}

// The package's destination is what the dialog proposes, its known folder expanded; /D= takes
// the place of it and of the temporary folder; a drive's root keeps no second backslash.
TEST_F(ExtractionRunTest, WhereTheFilesGo) {
    Package package;
    package.File("bin\\a.txt", "a");
    package.install.Destination = "<LocalAppData>\\Example App";
    FakeHost host;
    host.knownFolders[TKnownFolder::LocalAppData] = "C:\\Users\\u\\AppData\\Local";
    EXPECT_EQ(Run(package, host), TExitCode::Success);
    // The proposal is recorded before the fake answers with its own folder. That is why the files
    // land in the destination of the fixture and not below the expanded one.
    EXPECT_EQ(host.proposed, "C:\\Users\\u\\AppData\\Local\\Example App");
    EXPECT_EQ(Dest(), (Lines{"bin\\", "bin\\a.txt=a"}));

    package.install.Destination.clear();
    package.extractToTemp = true;
    // Removed so that the run has to make the given folder itself.
    std::filesystem::remove_all(os::NativePath(dest));
    FakeHost given;
    given.givenDestination = dest + "\\";  // as /D= with a final backslash
    EXPECT_EQ(Run(package, given), TExitCode::Success);
    // A folder given in advance leaves nothing to choose, so the destination dialog does not
    // appear.
    EXPECT_EQ(given.asked, Lines{});
    EXPECT_EQ(Dest(), (Lines{"bin\\", "bin\\a.txt=a"})) << "/D= wins over extract-to-temp";
    // Checked directly, because listing a missing folder and an empty one gives the same result.
    EXPECT_FALSE(std::filesystem::exists(os::NativePath(folder.Path("temp"))));
}

// The files' expanded size against the free space of the destination's volume, before
// anything is written: both figures in the message, nothing written, exit code 3.
TEST_F(ExtractionRunTest, NothingIsWrittenWithoutRoomForEveryFile) {
    // The files need 3000 + 2000 = 5000 bytes. The first holds a single repeated byte under RLE,
    // so its stored size is far smaller and a check against stored sizes would let the run begin.
    Package package;
    package.File("a.bin", std::string(3000, 'a'), MemberMethod::Rle).File("new\\b.bin", std::string(2000, 'b'));
    // One byte too few and exactly enough: the run may start when the space equals the need.
    for (const int64_t free : {int64_t(4999), int64_t(5000)}) {
        SCOPED_TRACE(free);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        FakeHost host;
        host.freeBytes = free;
        // Built by hand because the fixture's Run would replace the destination with its own.
        TRunPackage run;
        for (const auto& [name, bytes] : package.sections) {
            host.sections[name] = bytes;
            run.Sections.push_back(name);
            run.Walked.push_back(name);
        }
        // Neither `later` nor `app` exists yet, so the question about free space goes to the
        // nearest folder above them, which is dest.
        host.destination = dest + "\\later\\app";  // the deepest folder that stands is asked
        const TExitCode code = RunExtraction(host, run);
        EXPECT_EQ(host.freeAsked, Lines{dest});
        if (free < 5000) {
            EXPECT_EQ(code, TExitCode::FilesNotWritten);
            // Both figures read 4.9 KB, as 5000 / 1024 and 4999 / 1024 each round to 4.9. The
            // comparison itself is made in bytes.
            EXPECT_EQ(host.messages, (std::vector<Shown>{{"There is not enough free space for the files of this "
                                                          "package: they need 4.9 KB, and " + dest + " has 4.9 KB "
                                                          "free. Nothing was written.", TMessageIcon::Error}}));
            EXPECT_EQ(Dest(), Lines{});
            EXPECT_EQ(host.sectionsShown, -1) << "no progress began";
            EXPECT_TRUE(host.closed);
        } else {
            EXPECT_EQ(code, TExitCode::Success);
            EXPECT_EQ(Dest(), (Lines{"later\\", "later\\app\\", "later\\app\\a.bin=" + std::string(3000, 'a'),
                                     "later\\app\\new\\", "later\\app\\new\\b.bin=" + std::string(2000, 'b')}));
        }
    }
}

// A clash settled in advance (/O=, the package's on-clash, a silent run's rename) never asks;
// such a rename replaces an old<name> that an earlier run left, so that an upgrade can be run
// again and again. The user's own Rename keeps it, and says so, as it always did.
TEST_F(ExtractionRunTest, ClashesSettledInAdvance) {
    // `rule` is the package's own setting, `given` and `givenAnswer` the command line's, and
    // `asks` tells whether a person answers AskClash. `after` lists the destination at the end and
    // `messages` the number of boxes.
    struct Case {
        const char* title;
        TClashRule rule;
        bool given;
        TClashAnswer givenAnswer;
        bool asks;
        Lines asked;
        Lines after;
        size_t messages;
    } cases[] = {
        {"package: overwrite", TClashRule::Overwrite, false, {}, true, {"destination"}, {"a.txt=new", "olda.txt=older"}, 0},
        {"package: skip", TClashRule::Skip, false, {}, true, {"destination"}, {"a.txt=old", "olda.txt=older"}, 0},
        {"package: rename", TClashRule::Rename, false, {}, true, {"destination"}, {"a.txt=new", "olda.txt=old"}, 0},
        {"/O= over the package", TClashRule::Skip, true, TClashAnswer::Overwrite, true, {"destination"},
         {"a.txt=new", "olda.txt=older"}, 0},
        {"silent default rename", TClashRule::None, false, {}, false, {"destination", "clash a.txt in " + dest},
         {"a.txt=new", "olda.txt=old"}, 0},
        {"package: ask, the user's Rename", TClashRule::Ask, false, {}, true,
         {"destination", "clash a.txt in " + dest}, {"a.txt=old", "olda.txt=older"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        Put("a.txt", "old");
        Put("olda.txt", "older");
        // A replaced olda.txt must go even when it is read-only, so the rename settled in advance
        // cannot rely on a plain overwrite.
        os::SetAttributes(dest + "\\olda.txt", os::kAttrReadOnly);
        Package package;
        package.File("a.txt", "new");
        package.install.OnClash = c.rule;
        FakeHost host;
        host.clashGiven = c.given;
        host.givenClash = c.givenAnswer;
        // With false the call to AskClash still happens and is logged, but its answer counts as
        // settled in advance, and so the rename may replace olda.txt. With true the same answer is
        // the user's and leaves that file alone.
        host.asksClashes = c.asks;
        // Set in all the cases but used only where AskClash is reached, so a case that should not
        // ask and does would show in `asked`.
        host.clashAnswers["a.txt"] = TClashAnswer::Rename;
        // The exit code is not compared here; the last case ends with a file not written, the
        // others do not.
        Run(package, host);
        EXPECT_EQ(host.asked, c.asked);
        EXPECT_EQ(Dest(), c.after);
        EXPECT_EQ(host.messages.size(), c.messages);  // the rename's message, then the box of files not written
    }
}

// run-after-command that begins with <root>\ runs that file, quoted, with its parameters, in the
// destination; waited for, its exit code ends the run; one that cannot start is told and ends
// with 3. The finish message comes only after a complete run.
TEST_F(ExtractionRunTest, APackagesCommandRunsWaitsAndEndsTheRun) {
    // `started` is the command as the host gets it: program without its quotes, parameters, folder
    // and waiting, joined by bars. A command without <root> has an empty folder.
    struct Case {
        const char* title;
        std::string command;
        bool root, wait;
        bool starts;
        // What the program returns, which becomes the run's own exit code only if it is waited
        // for: 7 ends the run with 7 in one case and with Success in the other. A crash code such
        // as 0xC0000005 passes through whole.
        uint32_t exitCode;
        Lines started;
        TExitCode code;
        Lines finished;
    } cases[] = {
        {"a file of the package, waited for", "\"<root>\\My Setup.exe\" /q /x", true, true, true, 0,
         {dest + "\\My Setup.exe|/q /x|" + dest + "|wait"}, TExitCode::Success, {"Installed."}},
        {"its exit code", "<root>\\setup.exe", true, true, true, 7, {dest + "\\setup.exe||" + dest + "|wait"},
         static_cast<TExitCode>(7), {}},
        {"a crash", "<root>\\setup.exe", true, true, true, 0xC0000005u,
         {dest + "\\setup.exe||" + dest + "|wait"}, static_cast<TExitCode>(0xC0000005u), {}},
        {"not waited for", "<root>\\setup.exe -a", true, false, true, 7,
         {dest + "\\setup.exe|-a|" + dest + "|no wait"}, TExitCode::Success, {"Installed."}},
        {"a plain command waited for", "notepad.exe", false, true, true, 3, {"notepad.exe|||wait"},
         static_cast<TExitCode>(3), {}},
        {"not started", "<root>\\setup.exe", true, true, false, 0,
         {dest + "\\setup.exe||" + dest + "|wait"}, TExitCode::FilesNotWritten, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        Package package;
        package.File("setup.exe", "MZ").File("My Setup.exe", "MZ");
        package.runAfter = c.command;
        package.install.RunAfterRoot = c.root;
        package.install.RunAfterWait = c.wait;
        package.install.FinishMessage = "Installed.";
        FakeHost host;
        host.onStart = [&](const TSetupCommand&) {
            // The fields are whether it started, its exit code and the problem. The last is empty
            // unless the start failed, and then it becomes part of the message.
            return TCommandEnd{c.starts, c.exitCode, c.starts ? "" : "Access denied."};
        };
        EXPECT_EQ(Run(package, host), c.code);
        EXPECT_EQ(host.started, c.started);
        // In each case the command either names a file of the package or is waited for, and then
        // it goes through Start; the plain Run of the host is not used.
        EXPECT_EQ(host.run, Lines{});
        EXPECT_EQ(host.finished, c.finished);
        if (!c.starts) {
            EXPECT_EQ(host.messages, (std::vector<Shown>{{"The program \"" + dest + "\\setup.exe\" could not be "
                                                          "started: Access denied.", TMessageIcon::Error}}));
        }
    }
}

// With cleanup the files go to a new folder of the run's own in the temporary folder, the
// command runs there and finds them, and afterwards everything the run wrote is gone again,
// whatever the command did; a stopped or failed run cleans up too.
TEST_F(ExtractionRunTest, CleanupLeavesTheTemporaryFolderAsItWas) {
    const std::string temp = folder.Path("temp");
    std::filesystem::create_directory(os::NativePath(temp));
    // A file that the run did not make. Cleanup has to remove what it wrote and nothing else, so
    // this one must outlast all the cases.
    WriteFile(temp + "\\someone else's.tmp", "kept");
    struct Case {
        const char* title;
        uint32_t exitCode;
        std::string stopAt;
        bool damaged;
        TExitCode code;
    } cases[] = {
        {"exit 0", 0, "", false, TExitCode::Success},
        {"exit 7", 7, "", false, static_cast<TExitCode>(7)},
        {"a crash", 0xC0000005u, "", false, static_cast<TExitCode>(0xC0000005u)},
        {"stopped", 0, "b.txt", false, TExitCode::Cancelled},
        {"a file not written", 0, "", true, TExitCode::FilesNotWritten},
    };
    // The temporary folder is not reset between the cases, so leftovers of one would show in the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Package package;
        package.File("setup.exe", "MZ").File("data\\a.txt", "a").File("data\\b.txt", "b");
        // An empty section cannot be read as an archive, which makes the run incomplete after the
        // other files have been written.
        if (c.damaged) package.Raw("<root>\\bad.txt", "");
        package.extractToTemp = true;
        package.runAfter = "<root>\\setup.exe /s";
        package.install.RunAfterRoot = package.install.RunAfterWait = package.install.Cleanup = true;
        FakeHost host;
        host.stopAtFile = c.stopAt;
        std::string ranIn;
        // The folder is examined inside the callback, while the command would be running, since it
        // no longer exists once the run returns.
        host.onStart = [&](const TSetupCommand& command) {
            ranIn = command.Folder;
            EXPECT_EQ(Tree(command.Folder), (Lines{"data\\", "data\\a.txt=a", "data\\b.txt=b", "setup.exe=MZ"}));
            return TCommandEnd{true, c.exitCode, ""};
        };
        EXPECT_EQ(Run(package, host), c.code);  // and the scratch folder, the temporary one in it, as it was
        if (c.stopAt.empty() && !c.damaged) {
            ASSERT_EQ(host.started.size(), 1u);
            // The command's folder must be one made for this run below the temporary folder, not
            // the temporary folder itself, which holds the files of others.
            EXPECT_EQ(ranIn.rfind(temp + "\\trovesmith-", 0), 0u) << ranIn;
        } else {
            // After a stop or a failed file the command is not started, and yet the files already
            // written must be removed.
            EXPECT_EQ(host.started, Lines{});
        }
        EXPECT_EQ(Tree(temp), Lines{"someone else's.tmp=kept"});
    }
}

TEST(NotWrittenText, NamesTheFirstFilesAndCountsTheRest) {
    std::vector<TNotWritten> files;
    std::string named = std::string(kNotWrittenHeading) + "\r\n";
    // Fills the box to exactly its limit, where no line about further files may appear. The next
    // file adds that line with the singular `file`, the one after it with the plural.
    for (size_t i = 0; i < kMostFilesInBox; ++i) {
        files.push_back({"<root>\\f" + std::to_string(i), reason::kDamaged});
        named += "\r\n<root>\\f" + std::to_string(i) + " - " + reason::kDamaged;
    }
    EXPECT_EQ(NotWrittenText(files), named);
    files.push_back({"<root>\\one more", reason::kDamaged});
    EXPECT_EQ(NotWrittenText(files), named + "\r\nand 1 more file");
    files.push_back({"<root>\\two more", reason::kDamaged});
    EXPECT_EQ(NotWrittenText(files), named + "\r\nand 2 more files");
}

// The one rule that names the reason for whatever ended a file.
TEST(ReasonFor, EveryFailureGetsItsShortReason) {
    // `raise` throws the failure and `reason` is the text expected for it. A failed write counts
    // as a full disk, a failed read as a damaged package, and one that belongs to no known kind
    // keeps its own message.
    struct Case {
        std::function<void()> raise;
        const char* reason;
    } cases[] = {
        {[] { throw EInsufficientDiskSpace("no room"); }, reason::kDiskFull},
        {[] { throw EWriteError("short write"); }, reason::kDiskFull},
        {[] { throw EBadChecksum("sum"); }, reason::kDamaged},
        {[] { throw EDamagedMember("data end before the file is complete"); }, reason::kDamaged},
        {[] { throw EInvalidHeader("header"); }, reason::kDamaged},
        {[] { throw EInvalidHeaderArchiveType("type"); }, reason::kDamaged},
        {[] { throw EUnrecognizedCompressionMethod("method"); }, reason::kDamaged},
        {[] { throw EInvalidKey("key"); }, reason::kDamaged},
        {[] { throw EReadError("ends early"); }, reason::kDamaged},
        {[] { throw EFCreateError("cannot create"); }, reason::kAccessDenied},
        {[] { throw EFOpenError("cannot open"); }, reason::kAccessDenied},
        {[] { throw EInOutError("cannot make folder"); }, reason::kAccessDenied},
        {[] { throw EFileNotWritten(reason::kFolderInTheWay); }, reason::kFolderInTheWay},
        {[] { throw std::runtime_error("something else"); }, "something else"},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            // Reached only if `raise` returned normally; such a case would otherwise pass without
            // any check.
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& failure) {
            // The failure is caught by reference to the base class, so its real type is kept and
            // ReasonFor can tell the kinds apart.
            EXPECT_EQ(ReasonFor(failure), c.reason) << failure.what();
        }
    }
}

}  // namespace

// An encrypted package: the passwords open keys, each file is written only as its key sealed
// it, and a file whose chunks were changed in any way is not written (damaged), costing no
// other file and no file that stood at its place.
class EncryptedRunTest : public ExtractionRunTest {
public:
    // Small chunks make short files span several: a with 5000 bytes takes four of 1024 and one of
    // 904, c with 3000 takes two and one of 952, and b with 300 fits into one.
    static constexpr uint32_t kChunk = 1024;
    // Has to be declared before the two keys, whose initialisers call KeyOf on it.
    TPackageEncryption encryption{1000, kChunk};  // few iterations: a test, not a package
    uint16_t packageKey = encryption.KeyOf("Paket \xC3\xBC");
    uint16_t ownKey = encryption.KeyOf("own \xD0\xB6");
    // Varied starts from the same state each time, so b and c are beginnings of a. Files that got
    // mixed up would still differ in length.
    std::string a = Varied(5000), b = Varied(300), c = Varied(3000);

    EncryptedRunTest() {
        encryption.SetPackageKey(packageKey);
        // Gives the section, its key and whether the password is the file's own. The names must be
        // those With uses, or the run would find the files unlisted.
        encryption.Protect("<root>\\a.txt", packageKey, false);
        encryption.Protect("<root>\\sub\\b.txt", ownKey, true);
        encryption.Protect("<root>\\c.txt", packageKey, false);
    }
    // The section's full name goes into the sealing along with the key, so an archive made for one
    // path is not valid at another. The member itself carries only the last part of the path.
    std::string Sealed(const std::string& path, const std::string& data, uint16_t key,
                       MemberMethod method = MemberMethod::Lzh) const {
        ArchiveMemberSource member;
        member.name = Leaf(path);
        member.data = data;
        member.method = method;
        return encryption.Archive(member, "<root>\\" + path, key);
    }
    // The package with a's archive as given.
    Package With(const std::string& aArchive) const {
        // The changed file comes first, so the two after it show whether the run goes on properly.
        Package package;
        package.Raw("<root>\\a.txt", aArchive)
            .Raw("<root>\\sub\\b.txt", Sealed("sub\\b.txt", b, ownKey))
            .Raw("<root>\\c.txt", Sealed("c.txt", c, packageKey));
        return package;
    }
};

TEST_F(EncryptedRunTest, PasswordsOpenKeysEachDerivedOnce) {
    // In the first case the package question derives `wrong` and the right password; the file
    // question goes through both again without deriving them and adds the third, which makes 3. In
    // the last case two passwords are derived and neither opens the package's key, though the
    // second would open the file's own.
    struct Case {
        const char* title;
        Lines tries;
        TExitCode code;
        Lines dest;
        size_t derivations;
    } cases[] = {
        {"both right", {"wrong", "Paket \xC3\xBC", "own \xD0\xB6"}, TExitCode::Success,
         {"a.txt=" + a, "c.txt=" + c, "sub\\", "sub\\b.txt=" + b}, 3},
        {"the file's own password missing", {"Paket \xC3\xBC", "paket \xC3\xBC"}, TExitCode::Success,
         {"a.txt=" + a, "c.txt=" + c}, 2},
        {"the package password wrong", {"Paket \xC3\x9C", "own \xD0\xB6"}, TExitCode::Cancelled, {}, 2},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        package::TKeyRing ring(encryption.SectionData());
        // The ring is new for each case, so its count of derivations starts at zero.
        Package package = With(Sealed("a.txt", a, packageKey, MemberMethod::Stored));
        package.keys = &ring;
        FakeHost host;
        host.tries = item.tries;
        EXPECT_EQ(Run(package, host), item.code);
        EXPECT_EQ(Dest(), item.dest);
        EXPECT_EQ(ring.Derivations(), item.derivations) << "each password tried is derived once";
        // a.txt and c.txt share the package's key and raise no question of their own; it was
        // opened before the destination was chosen. A missing password for b.txt leaves that file
        // out and is no failure.
        if (item.code == TExitCode::Success) {
            EXPECT_EQ(host.asked, (Lines{"package password (key)", "destination",
                                         "file password (key) for " + dest + "\\sub\\b.txt"}));
        }
    }
}

TEST_F(EncryptedRunTest, AChangedFileIsDamagedAndCostsNothingElse) {
    const std::string sealed = Sealed("a.txt", a, packageKey, MemberMethod::Stored);
    // The chunks are taken to fill the end of the archive, so the size of the archive less the
    // stored size of 5000 bytes in chunks gives the place where the first one begins.
    const size_t data = sealed.size() - static_cast<size_t>(chunks::TChunkLayout::StoredSizeOf(5000, kChunk));
    const size_t whole = kChunk + chunks::kOverhead;
    // `at` counts from the first chunk, not from the start of the archive. 2 * whole + 100 lies in
    // the third chunk, and whole - 1 is the last byte of the first.
    auto flipped = [&](size_t at) {
        std::string s = sealed;
        s[data + at] ^= 0x10;
        return s;
    };
    // Chunks are numbered from 0. The length is that of a full chunk, so this serves for all but
    // the shorter last one.
    auto chunk = [](const std::string& archive, size_t start, size_t i) {
        return archive.substr(start + i * (kChunk + chunks::kOverhead), kChunk + chunks::kOverhead);
    };
    std::string swapped = sealed;
    // Both pieces are cut from `sealed`, so the first replacement does not spoil the second. The
    // chunks are equally long and each is intact; nothing but their order is wrong.
    swapped.replace(data + whole, whole, chunk(sealed, data, 2));
    swapped.replace(data + 2 * whole, whole, chunk(sealed, data, 1));
    // c's second chunk, sealed under the same key, in place of a's.
    const std::string cArchive = Sealed("c.txt", Varied(5000), packageKey, MemberMethod::Stored);
    std::string moved = sealed;
    // The two archives hold data of the same stored size, so c's first chunk is found by going
    // back that far from its end.
    moved.replace(data + whole, whole, chunk(cArchive, cArchive.size() - (sealed.size() - data), 1));
    // The last chunk cut off, the member's sizes saying so: a shorter file in every respect.
    std::string cut = sealed.substr(0, data + 4 * whole);
    // Overwrites four bytes at offset 33 of the archive with the new stored size, in the byte
    // order of the machine.
    auto cutHeader = [&](std::string& archive, int32_t stored) {
        archive.replace(21 + 12, 4, std::string(reinterpret_cast<const char*>(&stored), 4));
    };
    // Four whole chunks remain, each of them intact, and the size in the header agrees. The loss
    // can show only because the last chunk left was not sealed as the end of the file.
    cutHeader(cut, static_cast<int32_t>(4 * whole));
    // A sound archive that any reader could expand. It is refused because the package lists the
    // section as encrypted, so plain content cannot take the place of sealed content.
    const std::string plain = Archive("a.txt", "plain text where the package says a is encrypted");
    struct Case {
        const char* title;
        std::string archive;
    } cases[] = {
        {"flipped byte", flipped(2 * whole + 100)}, {"flipped tag", flipped(whole - 1)}, {"swapped chunks", swapped},
        {"chunk moved from another file", moved},   {"last chunk cut off", cut},     {"in the clear", plain},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.title);
        std::filesystem::remove_all(os::NativePath(dest));
        std::filesystem::create_directory(os::NativePath(dest));
        // The clash is answered with Overwrite, so the old file is kept only if the damaged one is
        // never put in its place.
        Put("a.txt", "the old a");
        package::TKeyRing ring(encryption.SectionData());
        Package package = With(item.archive);
        package.keys = &ring;
        FakeHost host;
        // Both passwords are right, so the refusal of a.txt is due to its data and not to a
        // missing key.
        host.tries = {"Paket \xC3\xBC", "own \xD0\xB6"};
        EXPECT_EQ(Run(package, host), TExitCode::FilesNotWritten);
        EXPECT_EQ(Dest(), (Lines{"a.txt=the old a", "c.txt=" + c, "sub\\", "sub\\b.txt=" + b}));
        EXPECT_EQ(host.messages,
                  (std::vector<Shown>{{NotWrittenBox({{dest + "\\a.txt", reason::kDamaged}}), TMessageIcon::Warning}}));
    }
    // A member that says it is encrypted, in a package that does not list it: nothing opens it.
    package::TKeyRing ring(encryption.SectionData());
    // The ring comes from a package that lists a, b and c but not d. The right password is typed,
    // and the file still fails, because nothing says which key belongs to it.
    Package unlisted;
    unlisted.Raw("<root>\\d.txt", Sealed("d.txt", "dee", packageKey));
    unlisted.keys = &ring;
    FakeHost host;
    host.tries = {"Paket \xC3\xBC"};
    EXPECT_EQ(Run(unlisted, host), TExitCode::FilesNotWritten);
    // Here the package has no keys at all, and the sealed member is met by a run that knows of no
    // encryption. It must be reported as damaged and not written out in its sealed form.
    Package unencrypted;
    unencrypted.Raw("<root>\\d.txt", Sealed("d.txt", "dee", packageKey, MemberMethod::Stored));
    FakeHost plainHost;
    EXPECT_EQ(Run(unencrypted, plainHost), TExitCode::FilesNotWritten);
    EXPECT_EQ(plainHost.messages,
              (std::vector<Shown>{{NotWrittenBox({{dest + "\\d.txt", reason::kDamaged}}), TMessageIcon::Warning}}));
}
