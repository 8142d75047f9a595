// Encrypted packages end to end under Wine, built here by the builder on the system's own
// cryptography: right, wrong and missing package and file passwords, silent and in the window;
// chunks changed in the package (a flipped byte, two chunks swapped, a chunk of another file, the
// last chunk cut off), each of which costs that file alone, as damage; a package of the 64 KiB
// chunks earlier builders wrote; and a password beyond the system's code page, typed. A changed
// package is written again whole, its index and digests made anew as anyone could, so that only
// the chunks' own tags can tell.
#include <functional>
#include <memory>
#include <utility>

#include "archive/ArchiveFormat.h"
#include "builder/PackageBuilder.h"
#include "builder/PackageDescription.h"
#include "builder/PackageWriter.h"
#include "crypto/ChunkReader.h"
#include "crypto/ChunkWriter.h"
#include "package/CipherSection.h"
#include "package/ControlSections.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"
#include "tests/extraction/ExtractionDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;
using namespace extraction_test;

using Files = std::vector<std::pair<std::string, std::string>>;  // path, text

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

// Text that shares no long run with another seed's, so that a chunk of one file is never a
// chunk of another.
std::string Varied(size_t size, uint32_t seed) {
    std::string text;
    uint32_t state = seed;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += 'w';
        text += std::to_string(state >> 12);
        text += state & 0x100 ? "\r\n" : " ";
    }
    return text.substr(0, size);
}

// The package the description gives, of the files given, built by the builder as a publisher
// on Windows builds it.
std::string Build(const Context& context, const std::string& name, const std::string& description,
                  const Files& files) {
    const std::string folder = context.workDir + "\\src-" + name;
    MakeFolder(folder);
    for (const auto& [path, text] : files) WriteFileText(folder + "\\" + path, text);
    return BuildPackage(ParseDescription(description, name + ".pkg"), folder, ReadWholeFile(context.runtime));
}

std::string Save(const Context& context, const std::string& fileName, const std::string& package) {
    const std::string path = context.workDir + "\\" + fileName;
    WriteFileText(path, package);
    return path;
}

// ---- chunks changed in the package

// The stored chunks of a section's one member, and what lies before them.
struct Member {
    std::string head;    // the archive's and the member's headers and the member's name
    std::string stored;  // its chunks
};

archive_format::MemberHeader HeaderOf(const std::string& archive) {
    unsigned char raw[archive_format::kMemberHeaderSize];
    std::copy_n(archive.begin() + archive_format::kArchiveHeaderSize, sizeof raw, raw);
    return archive_format::DecodeMemberHeader(raw);
}

Member Split(const std::string& archive) {
    const size_t storedAt = archive.size() - static_cast<size_t>(HeaderOf(archive).storedSize);
    return {archive.substr(0, storedAt), archive.substr(storedAt)};
}

// The archive with other chunks; the member's stored size follows them.
std::string Join(const Member& member) {
    archive_format::MemberHeader header = HeaderOf(member.head);
    header.storedSize = static_cast<int32_t>(member.stored.size());
    std::string head = member.head;
    head.replace(archive_format::kArchiveHeaderSize, archive_format::kMemberHeaderSize,
                 archive_format::EncodeMemberHeader(header));
    return head + member.stored;
}

// The package's sections written again, each as `change` makes it of its name (as the package
// names it) and data.
using SectionChange = std::function<std::string(const std::string& name, std::string data)>;
std::string Rewritten(const Context& context, const std::string& package, const SectionChange& change) {
    TSectionImage named(package), stored(package);
    named.UseUtf8Names();
    PackageWriter writer(ReadWholeFile(context.runtime), PackageLayout::Indexed);
    for (int32_t n = 1; n <= stored.SectionCount(); ++n) {
        const std::string storedName = stored.SectionName(n);
        writer.AddSection(storedName, change(named.SectionName(n), stored.ReadSection(storedName)));
    }
    return writer.Release();
}

package::TCipherSection CipherOf(const std::string& package) {
    TSectionImage image(package);
    return package::DecodeCipherSection(image.ReadSection(package::kCipherSection));
}

// The package as a builder of smaller chunks wrote it: every encrypted file opened with its
// key and sealed again in chunks of `chunkSize`, and CIPHER.PAK saying so. `passwords` are
// those of the package's keys, in their order.
std::string Rechunked(const Context& context, const std::string& package, const std::vector<std::string>& passwords,
                      uint32_t chunkSize) {
    package::TCipherSection cipher = CipherOf(package);
    std::vector<std::unique_ptr<crypto::TAesGcm>> keys;
    for (const std::string& password : passwords) {
        keys.push_back(std::make_unique<crypto::TAesGcm>(package::DeriveKey(password, cipher)));
        TS_CHECK(package::PassesCheck(*keys.back(), cipher.keys.at(keys.size() - 1)));
    }
    const uint32_t builtWith = cipher.chunkSize;
    cipher.chunkSize = chunkSize;
    return Rewritten(context, package, [&](const std::string& name, std::string data) {
        if (name == package::kCipherSection) return package::EncodeCipherSection(cipher);
        const package::TEncryptedFile* file = cipher.Find(name);
        if (!file) return data;
        const archive_format::MemberHeader header = HeaderOf(data);
        const chunks::TChunkBinding binding{name, header.method, header.expandedSize};
        Member member = Split(data);
        TMemoryStream source(member.stored);
        chunks::TDecryptingStream opened(source, header.storedSize, builtWith, *keys.at(file->key), binding);
        std::string plain(static_cast<size_t>(opened.Size()), '\0');
        TS_CHECK_EQ(opened.Read(plain.data(), plain.size()), plain.size());
        opened.Finish();
        member.stored = chunks::SealChunks(*keys.at(file->key), binding, plain, chunkSize);
        return Join(member);
    });
}

// A change of a member's chunks, each `whole` bytes stored but the last.
using ChunkChange =
    std::function<std::string(const std::string& stored, const std::string& otherStored, size_t whole)>;

// The package written again with the chunks of `section` changed (`other`: a section whose
// chunks the change may take from).
std::string WithChunks(const Context& context, const std::string& package, const std::string& section,
                       const std::string& other, const ChunkChange& change) {
    const size_t whole = CipherOf(package).chunkSize + chunks::kOverhead;
    TSectionImage named(package);
    named.UseUtf8Names();
    const std::string otherStored = Split(named.ReadSection(other)).stored;
    return Rewritten(context, package, [&](const std::string& name, std::string data) {
        if (name != section) return data;
        Member member = Split(data);
        member.stored = change(member.stored, otherStored, whole);
        return Join(member);
    });
}

std::string ChunkOf(const std::string& stored, size_t index, size_t whole) {
    return stored.substr(index * whole, whole);
}

std::string FlipByteInSecondChunk(const std::string& stored, const std::string&, size_t whole) {
    std::string changed = stored;
    changed[whole + crypto::kNonceSize + 1000] ^= 0x20;
    return changed;
}

std::string SwapFirstTwoChunks(const std::string& stored, const std::string&, size_t whole) {
    return ChunkOf(stored, 1, whole) + ChunkOf(stored, 0, whole) + stored.substr(2 * whole);
}

std::string FirstChunkFromOther(const std::string& stored, const std::string& other, size_t whole) {
    return ChunkOf(other, 0, whole) + stored.substr(whole);
}

// The last chunk gone whole: the one before it now stands last, which its tag denies.
std::string CutLastChunk(const std::string& stored, const std::string&, size_t whole) {
    return stored.substr(0, (stored.size() - 1) / whole * whole);
}

// ---- the package of these scenarios

const std::string kDescription =
    "[package]\npassword = Secret\n"
    "[file]\npath = a.txt\nsource = a.txt\npassword = pa\n"
    "[file]\npath = b.txt\nsource = b.txt\n"
    "[file]\npath = big.bin\nsource = big.bin\nmethod = stored\n"
    "[file]\npath = other.bin\nsource = other.bin\nmethod = stored\n";

// big.bin and other.bin are three chunks each, their last ones short (35 and 34 chunks of 64 KiB).
const Files kFiles = {{"a.txt", "alpha, under its own password"},
                      {"b.txt", "bravo, under the package password"},
                      {"big.bin", Varied(2 * chunks::kDefaultChunkSize + 150000, 1)},
                      {"other.bin", Varied(2 * chunks::kDefaultChunkSize + 90000, 2)}};
// The passwords of kDescription's keys, in their order.
const std::vector<std::string> kPasswords = {"Secret", "pa"};

Files Without(const std::string& path) {
    Files files;
    for (const auto& file : kFiles)
        if (file.first != path) files.push_back(file);
    return files;
}

DWORD RunSilent(const std::string& program, const std::string& arguments) {
    std::string line = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        throw Failure("cannot start " + program);
    const bool ended = WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(info.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    TS_CHECK(ended);
    return code;
}

std::vector<std::string> FilesWithTexts(const std::string& folder) {
    std::vector<std::string> files;
    for (const std::string& file : FilesBelow(folder)) files.push_back(file + "=" + ReadFileText(folder + "\\" + file));
    return files;
}

std::vector<std::string> FilesWithTexts(const Files& files) {
    std::vector<std::string> lines;
    for (const auto& [path, text] : files) lines.push_back(path + "=" + text);
    return lines;
}

// Types text into an edit of another process, a character at a time, as the keyboard would
// deliver it to a window of the system's wide characters, then presses a button.
void TypeWide(HWND edit, const std::wstring& text, HWND button) {
    DWORD_PTR ignored;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_NORMAL, 30000, &ignored);
    for (wchar_t c : text) SendMessageTimeoutW(edit, WM_CHAR, c, 1, SMTO_NORMAL, 30000, &ignored);
    Click(button);
}

// Waits until the window is gone or hidden.
void WaitGone(HWND window) {
    for (int i = 0; i < 600 && IsWindow(window) && IsWindowVisible(window); ++i) Sleep(50);
    TS_CHECK(!IsWindow(window) || !IsWindowVisible(window));
}

std::wstring Wide(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

}  // namespace

// Silent runs, each a passwords file (or none) and a package, changed or not: what is written,
// the log and the exit code; in the chunks the builder writes, and in the 64 KiB chunks of
// earlier packages.
TS_SCENARIO(encrypted_table) {
    const std::string logs = "C:\\enc-logs\\";
    MakeFolder("C:\\enc-logs");
    const std::string package = Build(context, "table", kDescription, kFiles);
    TS_CHECK_EQ(CipherOf(package).chunkSize, chunks::kDefaultChunkSize);
    const std::string earlier = Rechunked(context, package, kPasswords, 64 * 1024);
    const std::string written = "written\t$D\\";
    const std::string damaged = "not written\t$D\\big.bin\tdamaged in the package";
    const std::string damagedBox = "message\tThese files were not extracted:    $D\\big.bin - damaged in the package";
    const std::vector<std::string> othersWritten = {written + "a.txt", written + "b.txt"};
    struct Case {
        const char* name;
        ChunkChange change;  // of big.bin's chunks; none: the package as built
        std::string passwords;  // "": no passwords file
        long long code;
        Files after;
        std::vector<std::string> log;  // "$D" stands for the destination
        bool earlierChunks = false;    // the package in 64 KiB chunks
    };
    const Case cases[] = {
        {"right", nullptr, "wrong\r\nSecret\r\npa\r\n", 0, kFiles,
         {written + "a.txt", written + "b.txt", written + "big.bin", written + "other.bin", "exit code\t0"}},
        {"package_wrong", nullptr, "secret\r\npa\r\n", 5, {},
         {"message\tThe package password is not in the passwords file.", "exit code\t5"}},
        {"package_missing", nullptr, "", 5, {},
         {"message\tThe package needs a password, and no passwords file was given: start it with /PASSWORDS=FILE.",
          "exit code\t5"}},
        {"file_missing", nullptr, "Secret\r\n", 3, Without("a.txt"),
         {"skipped\t$D\\a.txt\tits password was not given", written + "b.txt", written + "big.bin",
          written + "other.bin", "message\tSome files were skipped: their passwords are not in the passwords file.",
          "exit code\t3"}},
        {"file_wrong", nullptr, "Secret\r\nPA\r\n", 3, Without("a.txt"),
         {"skipped\t$D\\a.txt\tits password was not given", written + "b.txt", written + "big.bin",
          written + "other.bin", "message\tSome files were skipped: their passwords are not in the passwords file.",
          "exit code\t3"}},
        {"flipped_byte", FlipByteInSecondChunk, "Secret\r\npa\r\n", 3, Without("big.bin"),
         {written + "a.txt", written + "b.txt", damaged, written + "other.bin", damagedBox, "exit code\t3"}},
        {"swapped_chunks", SwapFirstTwoChunks, "Secret\r\npa\r\n", 3, Without("big.bin"),
         {written + "a.txt", written + "b.txt", damaged, written + "other.bin", damagedBox, "exit code\t3"}},
        {"chunk_of_another_file", FirstChunkFromOther, "Secret\r\npa\r\n", 3, Without("big.bin"),
         {written + "a.txt", written + "b.txt", damaged, written + "other.bin", damagedBox, "exit code\t3"}},
        {"last_chunk_cut", CutLastChunk, "Secret\r\npa\r\n", 3, Without("big.bin"),
         {written + "a.txt", written + "b.txt", damaged, written + "other.bin", damagedBox, "exit code\t3"}},
        {"64k_right", nullptr, "Secret\r\npa\r\n", 0, kFiles,
         {written + "a.txt", written + "b.txt", written + "big.bin", written + "other.bin", "exit code\t0"}, true},
        {"64k_swapped_chunks", SwapFirstTwoChunks, "Secret\r\npa\r\n", 3, Without("big.bin"),
         {written + "a.txt", written + "b.txt", damaged, written + "other.bin", damagedBox, "exit code\t3"}, true},
        {"64k_last_chunk_cut", CutLastChunk, "Secret\r\npa\r\n", 3, Without("big.bin"),
         {written + "a.txt", written + "b.txt", damaged, written + "other.bin", damagedBox, "exit code\t3"}, true},
    };
    std::string failures;
    for (const Case& item : cases) {
        const std::string name = item.name;
        const std::string dest = "C:\\enc-" + name;
        MakeFolder(dest);
        const std::string passwordsFile = logs + name + "-passwords.txt";
        if (!item.passwords.empty()) WriteFileText(passwordsFile, item.passwords);
        const std::string logFile = logs + name + ".log";
        const std::string& built = item.earlierChunks ? earlier : package;
        const std::string bytes =
            item.change ? WithChunks(context, built, "<root>\\big.bin", "<root>\\other.bin", item.change) : built;
        const std::string program = Save(context, "enc-" + name + ".exe", bytes);
        std::string switches = "/S /LOG=" + logFile + " /D=" + dest;
        if (!item.passwords.empty()) switches += " /PASSWORDS=" + passwordsFile;

        const DWORD code = RunSilent(program, switches);
        std::vector<std::string> log;
        for (const std::string& line : item.log) log.push_back(Replace(line, "$D", dest));
        const std::string logText = Exists(logFile) ? ReadLogBody(logFile) : "";

        std::string wrong;
        if (static_cast<long long>(code) != item.code)
            wrong += " exit code " + std::to_string(code) + " expected " + std::to_string(item.code) + ";";
        if (Join(FilesWithTexts(dest)) != Join(FilesWithTexts(item.after)))
            wrong += " files [" + Join(FilesBelow(dest)) + "] differ from those expected;";
        if (logText != Lines(log)) wrong += " log " + Describe(logText) + " expected " + Describe(Lines(log)) + ";";
        if (!wrong.empty()) failures += "\n" + name + ":" + wrong;
    }
    TS_CHECK_EQ(failures, std::string(""));
}

// In the window: the package password refused when wrong, then taken; a file's own password
// refused when wrong, then taken; another file skipped; a file with a flipped byte in a chunk
// named in the box at the end, the run ending with 3 and every other file written.
TS_SCENARIO(encrypted_window) {
    const std::string description = kDescription + "[file]\npath = c.txt\nsource = c.txt\npassword = pc\n";
    Files files = kFiles;
    files.push_back({"c.txt", "charlie, under its own password"});
    const std::string built = Build(context, "window", description, files);
    const std::string dest = "C:\\enc-window";
    MakeFolder(dest);
    TProgram program(Save(context, "enc-window.exe",
                          WithChunks(context, built, "<root>\\big.bin", "<root>\\other.bin", FlipByteInSecondChunk)),
                     "/D=" + dest);

    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    HWND dialog = WaitForCaption(program, "Password Protection");
    Close(dialog);
    WaitGone(dialog);
    TS_CHECK(IsWindowEnabled(program.WaitForMainWindow()));
    TS_CHECK_EQ(Join(FilesBelow(dest)), std::string(""));

    Click(Child(program.WaitForMainWindow(), kBtnExtract));
    dialog = WaitForCaption(program, "Password Protection");
    TypeAndPress(Child(dialog, kPackagePassEdit), "secret", Child(dialog, kPackagePassOk));
    TMessageBox box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Incorrect Password"));
    TS_CHECK_EQ(box.text, std::string("The password you have entered is incorrect! Please try again."));
    TypeAndPress(Child(dialog, kPackagePassEdit), "Secret", Child(dialog, kPackagePassOk));
    WaitGone(dialog);

    dialog = WaitForCaption(program, "Password Protection");
    TS_CHECK_EQ(Text(Child(dialog, kLblFName)), dest + "\\a.txt");
    TypeAndPress(Child(dialog, kFilePassEdit), "Secret", Child(dialog, kFilePassOk));
    TS_CHECK_EQ(AnswerNextMessageBox(program).caption, std::string("Incorrect Password"));
    TypeAndPress(Child(dialog, kFilePassEdit), "pa", Child(dialog, kFilePassOk));
    WaitGone(dialog);

    dialog = WaitForCaption(program, "Password Protection");
    TS_CHECK_EQ(Text(Child(dialog, kLblFName)), dest + "\\c.txt");
    Click(Child(dialog, kFilePassSkip));
    WaitGone(dialog);

    box = AnswerNextMessageBox(program);
    TS_CHECK_EQ(box.caption, std::string("Warning"));
    TS_CHECK_EQ(box.text, "These files were not extracted:\r\n\r\n" + dest + "\\big.bin - damaged in the package");
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 3LL);
    Files expected = Without("big.bin");
    TS_CHECK_EQ(Join(FilesWithTexts(dest)), Join(FilesWithTexts(expected)));
}

// A password of a UTF-8 package that no single code page holds (German and Russian letters)
// opens it typed on this system's code page, in the window and from a passwords file; its
// letters squeezed into the code page, as a program of narrow texts would take them, do not.
TS_SCENARIO(encrypted_typed_password) {  // code pages: 1252 1251
    const std::string password = "Schl\xC3\xBC" "ssel-\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";  // Schlüssel-ключ
    const std::string built = Build(context, "typed",
                                    "[package]\npassword = " + password +
                                        "\n[file]\npath = t.txt\nsource = t.txt\n",
                                    {{"t.txt", "typed"}});
    const std::string program = Save(context, "enc-typed.exe", built);

    const std::string dest = "C:\\enc-typed";
    {
        TProgram run(program, "/D=" + dest);
        Click(Child(run.WaitForMainWindow(), kBtnExtract));
        HWND dialog = WaitForCaption(run, "Password Protection");
        // What the code page makes of it: some letters become '?'.
        const std::wstring wide = Wide(password);
        char narrow[64] = {};
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
        wchar_t squeezed[64] = {};
        MultiByteToWideChar(CP_ACP, 0, narrow, -1, squeezed, 64);
        TS_CHECK(squeezed != wide);
        TypeWide(Child(dialog, kPackagePassEdit), squeezed, Child(dialog, kPackagePassOk));
        TS_CHECK_EQ(AnswerNextMessageBox(run).caption, std::string("Incorrect Password"));
        TypeWide(Child(dialog, kPackagePassEdit), wide, Child(dialog, kPackagePassOk));
        TS_CHECK_EQ(static_cast<long long>(run.WaitForExit()), 0LL);
        TS_CHECK_EQ(ReadFileText(dest + "\\t.txt"), std::string("typed"));
    }

    MakeFolder("C:\\enc-typed-silent");
    WriteFileText("C:\\enc-typed-passwords.txt", password + "\r\n");
    TS_CHECK_EQ(static_cast<long long>(
                    RunSilent(program, "/S /D=C:\\enc-typed-silent /PASSWORDS=C:\\enc-typed-passwords.txt")),
                0LL);
    TS_CHECK_EQ(ReadFileText("C:\\enc-typed-silent\\t.txt"), std::string("typed"));
}
