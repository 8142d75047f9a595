// Package loading against damaged and hostile control sections, and what a start leaves in
// the temporary folder: a control section that cannot be read disables Extract for good,
// and no start leaves a file behind or touches one that was there.
#include <map>

#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"
#include "payload/ExeMod.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;

constexpr long long kDamagedPackage = 4;

std::string TempFolder() {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// Every file and folder below `folder` with its bytes ("/" for a folder), by relative path.
void Collect(const std::string& folder, const std::string& relative, std::map<std::string, std::string>& into) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + relative + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = relative + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            path.push_back('\\');
            into[path].assign(1, '/');  // "/" marks a folder
            Collect(folder, path, into);
            continue;
        }
        std::string bytes;
        HANDLE file = CreateFileA((folder + path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
            CloseHandle(file);
        } else {
            bytes = "<unreadable>";
        }
        into[path] = bytes;
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The temporary folder as it stands, without the driver's own folder of packages.
std::map<std::string, std::string> TempSnapshot() {
    std::map<std::string, std::string> files;
    Collect(TempFolder(), "", files);
    for (auto it = files.begin(); it != files.end();)
        it = it->first.rfind("tsgui\\", 0) == 0 ? files.erase(it) : std::next(it);
    return files;
}

void CheckSameFolder(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    for (const auto& [path, bytes] : after) {
        auto old = before.find(path);
        if (old == before.end()) throw Failure("left in the temporary folder: " + path);
        if (old->second != bytes) throw Failure("changed in the temporary folder: " + path);
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) throw Failure("gone from the temporary folder: " + entry.first);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    TS_CHECK(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The visible top-level windows of the program (the main window and any dialog or box).
int VisibleWindows(DWORD processId) {
    struct Count {
        DWORD processId;
        int windows;
    } count{processId, 0};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Count*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == c->processId && IsWindowVisible(window)) ++c->windows;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

// Answers a box and waits until it has gone, so that the next one found is a new one.
TMessageBox AnswerAndWait(TProgram& program, HWND box) {
    TMessageBox answer = AnswerMessageBox(box);
    for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(25);
    TS_CHECK(!IsWindow(box) || !IsWindowVisible(box) || !program.Running());
    return answer;
}

struct RawSection {
    std::string name;
    std::string data;  // the section's archive bytes as they stand in the package
};

std::string MakeRawPackage(const Context& context, const std::string& fileName, const std::vector<RawSection>& sections,
                           bool branded = true, PackageLayout layout = PackageLayout::Plain) {
    PackageWriter writer = PackageWriter::FromRuntimeFile(context.runtime, layout);
    for (const auto& section : sections) writer.AddSection(section.name, section.data);
    std::string bytes = writer.Bytes();
    if (!branded) bytes[2] = 1;
    std::string path = context.workDir + "\\" + fileName;
    WriteFileBytes(path, bytes);
    return path;
}

std::string Archive(const std::string& member, const std::string& data, MemberMethod method = MemberMethod::Stored) {
    ArchiveMemberSource source;
    source.name = member;
    source.data = data;
    source.method = method;
    return SingleMemberArchive(source);
}

// Ways a control section's archive is damaged, each with the error box it gives.
enum class Damage { BadChecksum, CutShort, NotAnArchive, NoMember, BadSettingsLine, Amplified, PastSize };

std::string Damaged(Damage damage, const std::string& member, const std::string& data) {
    switch (damage) {
    case Damage::BadChecksum: {
        ArchiveWriter writer;
        ArchiveMemberSource source{member, data};
        source.method = MemberMethod::Lzh;
        writer.Add(source).header.checksum += 1;
        return writer.Bytes();
    }
    case Damage::CutShort: {
        std::string bytes = Archive(member, data);
        return bytes.substr(0, bytes.size() - data.size() / 2);
    }
    case Damage::NotAnArchive: {
        std::string bytes = Archive(member, data);
        bytes[0] ^= 0x20;
        return bytes;
    }
    case Damage::NoMember: {
        ArchiveWriter writer;
        writer.SetCompressId("NON");
        return writer.Bytes();
    }
    case Damage::Amplified: {
        // 64 bytes of LZH data that declare 2 GB.
        ArchiveWriter writer;
        ArchiveMemberSource source{member, data};
        source.method = MemberMethod::Lzh;
        EncodedMember& encoded = writer.Add(source);
        encoded.stored.clear();
        for (uint32_t i = 0; i < 64; ++i) encoded.stored += static_cast<char>((i * 131 + 17) ^ (i >> 2));
        encoded.header.storedSize = 64;
        encoded.header.expandedSize = 0x7FFFFFFF;
        return writer.Bytes();
    }
    case Damage::PastSize: {
        // RLE data that expand to twice the size the member declares.
        ArchiveWriter writer;
        ArchiveMemberSource source{member, data};
        source.method = MemberMethod::Rle;
        writer.Add(source).header.expandedSize /= 2;
        return writer.Bytes();
    }
    case Damage::BadSettingsLine:
        break;
    }
    // Settings whose extract-to-temp line is read before a line that holds no number.
    return Archive(member, InfoLines({"Damaged", "", "Site", "", "", "0", "1", "x", "", "", "0", "604", "669", "0", "1",
                                      "Extract", "0"}));
}

const char* const kPasswordText = "\r\n<root>\\secret.txt\r\n\x73\x67\x70\x70\r\n";  // "rest" scrambled

}  // namespace

// A control section that cannot be read: the error box, then one message that nothing will
// be extracted; Extract stays disabled and does nothing when pressed, and the process
// ends with the damaged-package code.
TS_SCENARIO(damaged_control_sections) {
    struct Case {
        const char* section;
        Damage damage;
        const char* errorBox;
    };
    const Case cases[] = {
        {"DOCUMENT.PAK", Damage::BadChecksum, "Bad checksum during expansion -- data may be invalid."},
        {"DOCUMENT.PAK", Damage::NoMember, "The archive holds no file."},
        {"ICON.PAK", Damage::CutShort, "Stream read error."},
        {"ICON.PAK", Damage::NotAnArchive, "Can't recognize compressed file header."},
        {"PASSWORD.PAK", Damage::BadChecksum, "Bad checksum during expansion -- data may be invalid."},
        {"PASSWORD.PAK", Damage::NotAnArchive, "Can't recognize compressed file header."},
        {"INFO.PAK", Damage::CutShort, "Stream read error."},
        {"INFO.PAK", Damage::BadSettingsLine, "Invalid numeric format."},
        {"DOCUMENT.PAK", Damage::Amplified, "Damaged member -- data end before the file is complete."},
        {"INFO.PAK", Damage::PastSize, "Damaged member -- data expand past the size of the file."},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string section = c.section;
        auto part = [&](const std::string& name, const std::string& member, const std::string& data) {
            return RawSection{name, name == section ? Damaged(c.damage, member, data) : Archive(member, data)};
        };
        // The settings extract into the temporary folder without a question, so that a run
        // that did start would write there at once; the file is protected by a password.
        std::vector<std::string> info = {"Title", "", "Site", "", "", "1", "1", "0", "", "", "0", "604", "669", "0",
                                         "1", "Extract", "0"};
        std::string package = MakeRawPackage(
            context, "damaged" + std::to_string(n++) + ".exe",
            {part("DOCUMENT.PAK", "doc.txt", "A document of some length, long enough to be cut in half."),
             part("ICON.PAK", "app.ico", std::string(200, '\x11')), part("PASSWORD.PAK", "pass.txt", kPasswordText),
             part("INFO.PAK", "info.txt", InfoLines(info)),
             {"<root>\\secret.txt", Archive("secret.txt", "protected contents")},
             {"<root>\\open.txt", Archive("open.txt", "open contents")}});
        const auto before = TempSnapshot();
        TProgram program(package);
        TMessageBox error = AnswerAndWait(program, program.WaitForMessageBox());
        TS_CHECK_EQ(error.caption, std::string("Trovesmith"));
        TS_CHECK_EQ(error.text, std::string(c.errorBox));
        TMessageBox notice = AnswerAndWait(program, program.WaitForMessageBox());
        TS_CHECK_EQ(notice.caption, std::string("Warning"));
        TS_CHECK_EQ(notice.text, "This package is damaged: its " + section +
                                     " section cannot be read. Nothing can be extracted from it.");
        HWND main = program.WaitForMainWindow();
        HWND extract = Child(main, kBtnExtract);
        TS_CHECK(!IsWindowEnabled(extract));
        // Neither a click nor the Enter key starts a run: no dialog, no file.
        Click(extract);
        PostMessageA(main, WM_KEYDOWN, VK_RETURN, 0);
        Settle(main);
        TS_CHECK_EQ(static_cast<long long>(VisibleWindows(program.ProcessId())), 1LL);
        if (n == 1) Screenshot(main, "main-damaged-package");
        Click(Child(main, kBtnClose));
        TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), kDamagedPackage);
        CheckSameFolder(before, TempSnapshot());
    }
}

// Whatever a start shows and however it ends, the temporary folder holds afterwards exactly
// what it held before; a file there named like a control section's member is not touched.
TS_SCENARIO(temp_folder_unchanged) {
    struct Case {
        const char* name;
        std::vector<RawSection> sections;
        bool branded;
        int boxes;  // message boxes to answer before the window
        long long exitCode;
    };
    const std::string info0 = InfoLines({"T", "", "S", "", "", "0", "0", "0", "", "", "0", "604", "669", "0", "1", "Extract", "0"});
    const std::string info1 = InfoLines({"T", "", "S", "", "", "1", "0", "0", "", "", "0", "604", "669", "0", "1", "Extract", "0"});
    const std::string infoIcon =
        InfoLines({"T", "", "S", "", "", "1", "0", "0", "", "", "0", "604", "669", "0", "1", "Extract", "1"});
    const RawSection file = {"<root>\\a.txt", Archive("a.txt", "a")};
    // Stored names that match files already in the temporary folder.
    const std::string document = "<html><body><p>Shown</p></body></html>";
    const Case cases[] = {
        {"web view document", {{"DOCUMENT.PAK", Archive("keep.htm", document)}, {"INFO.PAK", Archive("i.txt", info0)}, file},
         true, 0, 0},
        {"plain text document", {{"DOCUMENT.PAK", Archive("keep.txt", "text")}, {"INFO.PAK", Archive("i.txt", info1)}, file},
         true, 0, 0},
        {"document without settings", {{"DOCUMENT.PAK", Archive("keep.htm", document, MemberMethod::Lzh)}, file}, true, 0, 0},
        {"icon not used", {{"ICON.PAK", Archive("keep.ico", std::string(100, 'i'))}, file}, true, 0, 0},
        {"icon that is none", {{"ICON.PAK", Archive("keep.ico", "not an icon")}, {"INFO.PAK", Archive("i.txt", infoIcon)}, file},
         true, 0, 0},
        {"two document members",
         {{"DOCUMENT.PAK",
           [] {
               ArchiveWriter writer;
               writer.Add({"first.txt", "first"});
               writer.Add({"keep.txt", "second"});
               return writer.Bytes();
           }()},
          file},
         true, 0, 0},
        {"damaged package",
         {{"DOCUMENT.PAK", Archive("keep.htm", document)}, {"ICON.PAK", Damaged(Damage::CutShort, "keep.ico", "icon bytes")},
          file},
         true, 2, kDamagedPackage},
        {"not branded", {{"DOCUMENT.PAK", Archive("keep.htm", document)}, {"INFO.PAK", Archive("i.txt", info1)}, file},
         false, 1, kDamagedPackage},
    };
    const std::string temp = TempFolder();
    for (const char* name : {"keep.htm", "keep.txt", "keep.ico", "first.txt"})
        WriteFileBytes(temp + name, std::string("the user's own ") + name);
    int n = 0;
    for (const Case& c : cases) {
        std::string package = MakeRawPackage(context, "start" + std::to_string(n++) + ".exe", c.sections, c.branded);
        const auto before = TempSnapshot();
        TProgram program(package);
        for (int box = 0; box < c.boxes; ++box) AnswerAndWait(program, program.WaitForMessageBox());
        if (c.branded) {
            HWND main = program.WaitForMainWindow();
            Click(Child(main, kBtnClose));
        }
        long long code = static_cast<long long>(program.WaitForExit());
        if (code != c.exitCode)
            throw Failure(std::string(c.name) + ": exit code " + std::to_string(code) + ", expected " +
                          std::to_string(c.exitCode));
        try {
            CheckSameFolder(before, TempSnapshot());
        } catch (const Failure& failure) {
            throw Failure(std::string(c.name) + ": " + failure.what());
        }
    }
}

// A package that carries its digests and is damaged anywhere (one byte flipped in the program
// or in each kind of section, or cut short) shows one message and nothing else, writes nothing
// (it would extract into the temporary folder without a question) and ends with the
// damaged-package code.
TS_SCENARIO(damaged_indexed_package) {
    const std::string info = InfoLines({"Title", "", "Site", "", "", "1", "0", "0", "", "", "0", "604", "669", "0", "1",
                                        "Extract", "0"});
    const std::vector<RawSection> sections = {
        {"DOCUMENT.PAK", Archive("doc.txt", "A plain document.")},
        {"ICON.PAK", Archive("app.ico", std::string(200, '\x11'))},
        {"PASSWORD.PAK", Archive("pass.txt", "\r\n")},
        {"INFO.PAK", Archive("info.txt", info)},
        {"SHORTCUT.PAK", Archive("links.txt", "<root>\\file.txt\r\nDesktop\r\n\r\nFile\r\n")},
        {"<root>\\file.txt", Archive("file.txt", std::string(3000, 'f'), MemberMethod::Rle)},
    };
    PackageWriter writer = PackageWriter::FromRuntimeFile(context.runtime, PackageLayout::Indexed);
    for (const RawSection& section : sections) writer.AddSection(section.name, section.data);
    const std::string bytes = writer.Bytes();
    struct Case {
        std::string name;
        std::string package;
    };
    std::vector<Case> cases;
    auto flipped = [&](size_t at) {
        std::string damaged = bytes;
        damaged[at] ^= 0x01;
        return damaged;
    };
    cases.push_back({"program image (its DOS stub text)", flipped(0x50)});
    for (const RawSection& section : sections) {
        const size_t name = bytes.find(section.name + kSectionNameTerminator);
        Check(name != std::string::npos, section.name + " is in the package");
        cases.push_back({section.name, flipped(name + section.name.size() + 1 + section.data.size() / 2)});
    }
    cases.push_back({"cut short", bytes.substr(0, bytes.size() - 100)});
    cases.push_back({"cut to its program", bytes.substr(0, bytes.find(StartMarker()))});
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = context.workDir + "\\damaged-indexed" + std::to_string(n++) + ".exe";
        WriteFileBytes(path, c.package);
        const auto before = TempSnapshot();
        TProgram program(path);
        TMessageBox notice = AnswerAndWait(program, program.WaitForMessageBox());
        Check(notice.caption == "Warning", c.name + ": caption " + notice.caption);
        Check(notice.text.rfind("This package is damaged or incomplete: ", 0) == 0, c.name + ": " + notice.text);
        Check(static_cast<long long>(program.WaitForExit()) == kDamagedPackage, c.name + ": exit code");
        CheckSameFolder(before, TempSnapshot());
    }
}
