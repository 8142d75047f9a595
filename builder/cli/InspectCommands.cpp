// sections, section, list, expand.
#include <cstring>
#include <memory>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveReader.h"
#include "builder/PackageVerifier.h"
#include "builder/cli/Commands.h"
#include "extraction/Archive.h"
#include "paths/PathSafety.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "archive/BlockReader.h"
#include "package/ControlSections.h"

namespace {

void ExpectCount(const Arguments& args, size_t count) {
    if (args.size() != count) throw ECommandLineError("wrong number of arguments");
}

// Written by length rather than as a C string, so a zero byte inside a name does not cut the line
// short.
void PrintLine(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

// ExpandCommand changes the current folder before it reads the archive again, so a relative
// archive path has to be fixed against the starting folder first.
std::string Absolute(const std::string& path) {
    if (IsAbsolute(path)) return path;
    std::string here = os::CurrentDir();
    if (!here.empty() && here.back() != '\\' && here.back() != '/') here += '\\';
    return here + path;
}

// The folders of a member's relative path, outermost first ("a\b\c.txt": a, a\b).
std::vector<std::string> FolderLevels(const std::string& name) {
    std::vector<std::string> levels;
    // Each separator ends one level, and the text before it is the folder. A name without
    // separators gives no levels. Outermost first matters to ExpandCommand, which creates a parent
    // before its child.
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '\\' || name[i] == '/') levels.push_back(name.substr(0, i));
    return levels;
}

// An archive from elsewhere must not write outside the folder it is expanded into.
void RefuseUnsafeName(const std::string& name) {
    if (!IsSafeRelativePath(name)) throw EUnsafeMemberPath("Member path leaves the target folder: \"" + name + "\"");
}

}  // namespace

// How many files a section's block holds; 0 when it holds no block.
size_t BlockFileCount(std::string_view data) {
    TViewStream stream(data);
    TArchiveReader reader(stream);
    // The head is tested before List is called, so bytes that are no block archive are not parsed
    // for members.
    return reader.Head().MagicMatches && IsBlockArchive(reader.Head().CompressId) ? reader.List().size() : 0;
}

void SectionsCommand(const Arguments& args, std::FILE* out) {
    ExpectCount(args, 1);
    TSectionImage image(ReadWholeFile(args[0]));
    // Must come before the first SectionName call.
    TakeTextEncodingMark(image);  // names as the runtime takes them
    const int32_t count = image.SectionCount();
    const std::optional<package::TCipherSection> cipher = ReadCipherSection(image);
    PrintLine(out, std::to_string(count));
    for (int32_t n = 1; n <= count; ++n) {
        const std::string name = image.SectionName(n);
        // Encryption is tested first, so an encrypted section is reported as such and does not
        // reach the block line. Without a cipher section the test gets a null pointer.
        if (IsEncryptedSection(cipher ? &*cipher : nullptr, name, image.SectionData(name))) {
            PrintLine(out, name + "\tencrypted");
        } else if (const size_t files = BlockFileCount(image.SectionData(name)); package::IsBlockSectionName(name) && files) {
            PrintLine(out, name + "\tblock of " + std::to_string(files) + (files == 1 ? " file" : " files"));
        } else {
            PrintLine(out, name);
        }
    }
}

// Prints nothing on success; the result is the file named by the third argument.
void SectionCommand(const Arguments& args, std::FILE*) {
    ExpectCount(args, 3);
    TSectionImage image(ReadWholeFile(args[0]));
    TakeTextEncodingMark(image);  // NAME as the runtime takes it
    std::string data = image.ReadSection(args[1]);
    if (data.empty()) throw ECommandLineError("no data in section \"" + args[1] + "\" (missing, unclosed or empty)");
    WriteBytesToFile(data, args[2]);
}

// `list` prints what it finds; a file that is not an archive would have its bytes taken for
// members and printed.
void RefuseNonArchive(const std::string& path) {
    using namespace archive_format;
    TFileStream file(path, FileMode::OpenRead);
    unsigned char raw[kArchiveHeaderSize] = {};
    const size_t read = file.Read(raw, sizeof raw);
    // Two bytes are enough to recognise a program, so this test comes before the full header is
    // required and gives the more helpful message.
    if (read >= 2 && raw[0] == 'M' && raw[1] == 'Z')
        throw EInvalidHeader(path + " is a Windows program, not an archive; 'trovesmith sections' lists a "
                                "package's sections, and 'trovesmith section' writes one (an archive) to a file");
    // A file shorter than the header fails here on the read count, before its zero-filled
    // remainder could be decoded.
    const bool magic = read == kArchiveHeaderSize && std::memcmp(raw, kMagic, sizeof kMagic) == 0;
    if (!magic) throw EInvalidHeader(path + " is not an archive: it does not begin with an archive header");
    if (DecodeArchiveHeader(raw).archiveType != kSingleArchiveType)
        throw EInvalidHeaderArchiveType(path + " is not an archive of the single type this tool reads");
    RecognizeMethod(std::string(DecodeArchiveHeader(raw).compressId, 3));
}

void ListCommand(const Arguments& args, std::FILE* out) {
    ExpectCount(args, 1);
    RefuseNonArchive(args[0]);
    // RefuseNonArchive has closed its own stream by now, which the exclusive open relies on. Each
    // line has seven tab-separated columns, and a sealed member gets an eighth, "encrypted".
    TFileStream stream(args[0], FileMode::OpenRead, os::Share::Exclusive);
    for (const TArchiveMember& member : TArchiveReader(stream).List())
        PrintLine(out, member.Name + '\t' + std::to_string(member.HeaderOffset) + '\t' +
                           std::to_string(member.ExpandedSize) + '\t' + std::to_string(member.StoredSize) + '\t' +
                           std::to_string(member.Method) + '\t' + std::to_string(member.Checksum) + '\t' +
                           (member.Locked ? "1" : "0") + (member.Sealed ? "\tencrypted" : ""));
}

// Works in an order that keeps a refused archive from leaving anything behind: options, head,
// member names, and only then the current folder, the subfolders and the files.
void ExpandCommand(const Arguments& args, std::FILE* out) {
    if (args.size() < 2) throw ECommandLineError("wrong number of arguments");
    const std::string archivePath = Absolute(args[0]);
    const std::string folder = args[1];
    TArchive archive;
    archive.ExceptionOnFileError = true;
    TStringList only;
    bool selecting = false;
    for (size_t i = 2; i < args.size(); ++i) {
        if (selecting) {
            only.Add(args[i]);
        } else if (args[i] == "--key" && i + 1 < args.size()) {
            try {
                // Base 0 takes decimal, 0x hexadecimal and leading-zero octal: "0x10" is 16. The
                // cast keeps the low 32 bits, so -1 becomes 0xFFFFFFFF. i has already moved on
                // when the handler runs, so the message quotes the value, not "--key".
                archive.Key = static_cast<uint32_t>(std::stoll(args[++i], nullptr, 0));
            } catch (const std::exception&) {
                throw ECommandLineError("--key needs a number: \"" + args[i] + "\"");
            }
        } else if (args[i] == "--only") {
            // From here on each argument is a member name, even one that looks like an option, so
            // --key has to come before --only.
            selecting = true;
        } else {
            throw ECommandLineError("unknown option \"" + args[i] + "\"");
        }
    }

    // Header, type and identifier first: stop at the first member before anything is written.
    {
        // The inner scope closes this exclusive stream before the archive object opens the same
        // file.
        TFileStream stream(archivePath, FileMode::OpenRead, os::Share::Exclusive);
        TArchiveReader(stream).CheckHead();
    }

    TStringList members;
    archive.ListArchiveFiles(archivePath, members);
    TStringList selection;
    for (int i = 0; i < members.Count(); ++i) {
        // Names left out by --only are skipped before the path check, so an unsafe member that was
        // not asked for does not stop the others.
        if (selecting && only.IndexOf(members[i]) < 0) continue;
        RefuseUnsafeName(members[i]);
        selection.Add(members[i]);
    }
    // Member paths are relative and resolve against the current folder, hence the change. All
    // selected names have passed the check by now.
    if (!os::SetCurrentDir(folder))
        throw EInOutError("Cannot make \"" + folder + "\" the current folder. " + os::ErrorText(os::LastError()));
    for (int i = 0; i < selection.Count(); ++i)
        for (const std::string& level : FolderLevels(selection[i]))
            if (!os::DirectoryExists(level)) os::MakeDirectory(level);
    archive.ExpandArchiveFiles(archivePath, &selection);
    // The paths are printed after the expansion has returned, so a failure that raises leaves no
    // list claiming files were written.
    for (int i = 0; i < selection.Count(); ++i) PrintLine(out, selection[i]);
}
