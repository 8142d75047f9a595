// Texts in any language: a package marked UTF-8 shows its title, site link, Extract caption,
// plain-text document, file names and folders in the window and the dialogs as written,
// whatever the system's code page, takes a password typed in another script, says in its
// message boxes which file it could not write, and writes its files under their own names;
// a plain package's Windows-1252 texts show as they always did.
// Every text below is UTF-8 as the driver reads it back; a plain package carries it as
// Windows-1252 bytes. Section names hold no byte 0xB6, the end of a name: in UTF-8 that
// excludes ö, ж and their like from file names.
#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"
#include "package/ControlSections.h"
#include "package/Unscramble.h"
#include "tests/driver/RemoteTree.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;

// Control ids of the dialogs: 1000 + the control's place in its stored form.
constexpr int kPasswordEdit = 1005;   // GeneralPassForm editPass
constexpr int kPasswordOk = 1006;
constexpr int kContents = 1003;       // DestinationForm
constexpr int kDestinationOk = 1004;
constexpr int kClashName = 1003;      // ChooseForm lblName
constexpr int kClashFolder = 1005;    // lblDir
constexpr int kRename = 1007;
constexpr long long kFilesNotWritten = 3;

// The package's bytes of a text: UTF-8 as it stands, or Windows-1252 for a plain package.
std::string Encoded(const std::string& utf8, bool marked) {
    if (marked) return utf8;
    const std::wstring wide = Utf16(utf8);
    const int length = WideCharToMultiByte(1252, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    BOOL lost = FALSE;
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), bytes.data(), length,
                        nullptr, &lost);
    Check(!lost, "a plain package's text fits Windows-1252: " + utf8);
    return bytes;
}

std::string Archive(const std::string& member, const std::string& data) {
    ArchiveMemberSource source;
    source.name = member;
    source.data = data;
    return SingleMemberArchive(source);
}

std::string FilePartOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// A visible top-level window of the program with this caption; throws after a while.
HWND WaitForCaption(TProgram& program, const std::string& caption) {
    struct Search {
        DWORD processId;
        const std::string* caption;
        HWND found;
    } search{program.ProcessId(), &caption, nullptr};
    WaitUntil(
        [&] {
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    if (owner != s->processId || !IsWindowVisible(window) || Text(window) != *s->caption) return TRUE;
                    s->found = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        "a window \"" + caption + "\"");
    Settle(search.found);
    return search.found;
}

HWND ChildOfClass(HWND parent, const std::string& className) {
    struct Search {
        const std::string* className;
        HWND found;
    } search{&className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (ClassOf(window) != *s->className) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    Check(search.found != nullptr, "a control of class " + className);
    return search.found;
}

class ProcessHandle {
public:
    explicit ProcessHandle(DWORD id) : handle_(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id)) {}
    ~ProcessHandle() { CloseHandle(handle_); }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// The destination dialog's rows, "file|folder" each.
std::vector<std::string> ContentsRows(TProgram& program, HWND dialog) {
    ProcessHandle process(program.ProcessId());
    HWND list = Child(dialog, kContents);
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string cells;
        for (int column = 0; column < 2; ++column) {
            RemoteMemory memory(process.Get(), sizeof(LVITEMW) + MAX_PATH * sizeof(wchar_t));
            LVITEMW query{};
            query.iSubItem = column;
            query.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof query));
            query.cchTextMax = MAX_PATH;
            memory.Write(&query, sizeof query);
            SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(memory.At(0)));
            if (column) cells += "|";
            cells += Utf8(memory.ReadWideText(sizeof query, MAX_PATH));
        }
        rows.push_back(cells);
    }
    return rows;
}

// Selects C:\<folder> in the destination dialog's tree and presses OK.
void ChooseFolder(TProgram& program, HWND dialog, const std::string& folder) {
    ProcessHandle process(program.ProcessId());
    HWND tree = ChildOfClass(dialog, "SysTreeView32");
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (const std::string& part : {std::string("My Computer"), std::string("(C:)"), folder}) {
        item = FindTreeChild(process.Get(), tree, item, part);
        Check(item != nullptr, "the folder tree shows " + part);
    }
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    Settle(dialog);
    HWND ok = Child(dialog, kDestinationOk);
    Check(IsWindowEnabled(ok) != FALSE, "OK is enabled on C:\\" + folder);
    Click(ok);
}

void WriteWide(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Check(file != INVALID_HANDLE_VALUE, "cannot write " + path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadWide(const std::string& path) {
    HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// Reads the box, presses OK and waits until it has gone, so that the next box found is new.
TMessageBox AnswerAndWait(TProgram& program, const std::string& screenshot = "") {
    HWND box = program.WaitForMessageBox();
    if (!screenshot.empty()) Screenshot(box, screenshot);
    TMessageBox answer = AnswerMessageBox(box);
    WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box) || !program.Running(); }, "the box to go");
    return answer;
}

struct PackageFile {
    std::string path;  // below <root>
    std::string contents;
};

}  // namespace

// One package a case, run from its window through the password, the destination and a name
// clash (the old file cannot be renamed, as "old" + its name is taken) to the files it writes
// and the boxes that name the one it could not.
TS_SCENARIO(texts_in_any_language) {
    struct Case {
        const char* name;
        bool marked;
        std::string title, site, extractCaption, document;  // the document: display mode 1
        std::string password;                                // the package password; empty: none
        std::vector<PackageFile> files;                      // the first one clashes
        std::vector<std::string> rows;                       // the destination dialog's
        std::string destination;                             // below C:\, made empty first
    };
    const Case cases[] = {
        {"UTF-8 package: Latin-1, Cyrillic, CJK and an emoji", true,
         "Grüße – Привет – 你好 – 😀", "Сайт ∙ サイト", "Entpacken – Извлечь – 解压 😀",
         "\xEF\xBB\xBFÜbersicht: Привет, 你好 😀\r\nzweite Zeile",
         "Пароль",
         {{"Ünïcode\\Привет.txt", "Привет"}, {"数据\\你好😀.txt", "你好"}},
         {"Привет.txt|Ünïcode", "你好😀.txt|数据"},
         "u-ui-utf8"},
        {"plain package in Windows-1252", false,
         "Café – Straße € ©", "Öffnen", "Entpacken…",
         "Ärger über Öl: 5 €\r\nzweite Zeile",
         "Kennwört",
         {{"Café\\Straße.txt", "Straße"}, {"Übung.txt", "Übung"}},
         {"Straße.txt|Café", "Übung.txt|<root>"},
         "u-ui-1252"},
    };
    int n = 0;
    ForEachCase(cases, [&](const Case& c) {
        const bool marked = c.marked;
        PackageWriter writer = PackageWriter::FromRuntimeFile(context.runtime);
        if (marked) writer.AddSection(package::kTextEncodingSection, package::kTextEncodingData);
        writer.AddSection("DOCUMENT.PAK", Archive("doc.txt", Encoded(c.document, marked)));
        writer.AddSection("PASSWORD.PAK", Archive("pass.txt", Scramble(Encoded(c.password, marked)) + "\r\n"));
        writer.AddSection("INFO.PAK",
                          Archive("info.txt", InfoLines({Encoded(c.title, marked), "", Encoded(c.site, marked), "", "",
                                                         "1", "0", "0", "", "", "0", "604", "669", "0", "1",
                                                         Encoded(c.extractCaption, marked), "0"})));
        for (const PackageFile& file : c.files)
            writer.AddSection(Encoded("<root>\\" + file.path, marked),
                              Archive(Encoded(FilePartOf(file.path), marked), file.contents));
        const std::string package = context.workDir + "\\texts" + std::to_string(n++) + ".exe";
        const std::string bytes = writer.Bytes();
        WriteWide(package, bytes);

        // The first file is there already, in its folder, and so is the name it would be moved to.
        const std::string destination = "C:\\" + c.destination;
        CreateDirectoryW(Utf16(destination).c_str(), nullptr);
        const std::string clashing = destination + "\\" + c.files[0].path;
        const std::string clashFolder = clashing.substr(0, clashing.find_last_of('\\'));
        const std::string clashName = FilePartOf(clashing);
        CreateDirectoryW(Utf16(clashFolder).c_str(), nullptr);
        WriteWide(clashing, "the old file");
        WriteWide(clashFolder + "\\old" + clashName, "taken");

        TProgram program(package);
        HWND main = program.WaitForMainWindow();
        TS_CHECK_EQ(Text(Child(main, kTitlePanel)), c.title);
        TS_CHECK_EQ(Text(Child(main, kLabel1)), c.site);
        TS_CHECK_EQ(Text(Child(main, kBtnExtract)), c.extractCaption);
        const std::string document = c.document.rfind("\xEF\xBB\xBF", 0) == 0 ? c.document.substr(3) : c.document;
        TS_CHECK_EQ(Text(Child(main, kRtf)).substr(0, document.find('\r')), document.substr(0, document.find('\r')));
        Screenshot(main, std::string("texts-main-") + (marked ? "utf8" : "1252"));

        Click(Child(main, kBtnExtract));
        HWND password = WaitForCaption(program, "Password Protection");
        SetText(Child(password, kPasswordEdit), c.password);
        Click(Child(password, kPasswordOk));

        HWND dialog = WaitForCaption(program, "Choose Destination Folder");
        TS_CHECK_EQ(ContentsRows(program, dialog).size(), c.rows.size());
        const auto rows = ContentsRows(program, dialog);
        for (size_t i = 0; i < rows.size() && i < c.rows.size(); ++i) TS_CHECK_EQ(rows[i], c.rows[i]);
        Screenshot(dialog, std::string("texts-destination-") + (marked ? "utf8" : "1252"));
        ChooseFolder(program, dialog, c.destination);

        HWND clash = WaitForCaption(program, "Warning");
        TS_CHECK_EQ(Text(Child(clash, kClashName)), clashName);
        const std::string folder = Text(Child(clash, kClashFolder));
        Check(folder.rfind(clashFolder, 0) == 0, "the clash dialog's folder " + folder);
        Screenshot(clash, std::string("texts-clash-") + (marked ? "utf8" : "1252"));
        Click(Child(clash, kRename));

        const TMessageBox renaming = AnswerAndWait(program);
        TS_CHECK_EQ(renaming.text, "Unable to rename old file. Maybe another file named \"old" + clashName +
                                       "\" already exists in the directory. This file will be skipepd.");
        const TMessageBox notWritten = AnswerAndWait(program, std::string("texts-box-") + (marked ? "utf8" : "1252"));
        // Named by its path at the destination.
        Check(notWritten.text.find("\\" + c.files[0].path + " - the old file could not be renamed") != std::string::npos,
              "the box of files not written: " + notWritten.text);
        TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), kFilesNotWritten);
        TS_CHECK_EQ(ReadWide(clashing), std::string("the old file"));
        for (size_t i = 1; i < c.files.size(); ++i)
            TS_CHECK_EQ(ReadWide(destination + "\\" + c.files[i].path), c.files[i].contents);
    });
}
