/*
 * Codes a run of files as one stream and wraps the result as an archive with one member per file.
 * The files are first checked and gathered as views, then encoded together, and the resulting
 * pieces are paired with the files by index. Members go straight into the ArchiveWriter's list,
 * because its Add would code each file by itself; the checks Add makes are therefore repeated
 * here.
 */
#include "builder/BlockWriter.h"

#include <cstdio>
#include <limits>
#include <string_view>

#include "archive/ArchiveFormat.h"
#include "builder/BuildError.h"
#include "builder/Encoders.h"
#include "package/ControlSections.h"

using namespace archive_format;

// Number 7 gives "000007". The width is a minimum, so 1234567 keeps all seven digits.
std::string BlockSectionName(size_t number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06zu", number);
    return std::string(package::kBlockSectionPrefix) + digits;
}

std::string BlockArchive(const std::vector<ArchiveMemberSource>& files, bool sharedNames) {
    return BlockWriter(files, sharedNames).Bytes();
}

namespace {

// `name` as a block whose names share their beginnings stores it after `previous`.
std::string SharedName(const std::string& previous, const std::string& name) {
    // The shared length must fit in one byte, hence the stop at 255. After "<root>\a1.txt", the
    // name "<root>\a2.txt" shares 8 characters and is stored as a byte of 8 and "2.txt".
    size_t shared = 0;
    while (shared < 255 && shared < previous.size() && shared < name.size() && previous[shared] == name[shared]) ++shared;
    return static_cast<char>(shared) + name.substr(shared);
}

}  // namespace

ArchiveWriter BlockWriter(const std::vector<ArchiveMemberSource>& files, bool sharedNames) {
    if (files.empty()) throw EBuildError("A block of no files");
    const MemberMethod method = files.front().method;
    const int level = files.front().level;
    std::vector<std::string_view> parts;
    std::vector<std::string> names;  // as the block stores them
    size_t programBytes = 0, total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const ArchiveMemberSource& file = files[i];
        if (file.method != method || file.level != level || file.key != 0)
            throw EBuildError("Files of another method, level or key in one block: " + file.name);
        // The comparison uses the previous file's full name, not its shortened form. The first
        // name has nothing before it and gets a leading byte of 0.
        names.push_back(sharedNames ? SharedName(i > 0 ? files[i - 1].name : std::string(), file.name) : file.name);
        if (names.back().size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
            throw EBuildError("Member name longer than 32767 bytes: " + file.name.substr(0, 64) + "...");
        parts.push_back(file.data);
        total += file.data.size();
        if (LooksLikeProgram(file.data)) programBytes += file.data.size();
    }
    // One byte is kept free because Bytes adds one to the total when the last file is empty.
    if (total > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1)
        throw EBuildError("A block larger than 2 GB");
    std::vector<std::string> stored;
    const char* id = nullptr;
    if (method == MemberMethod::Zstd) {
        stored = EncodeZstdStream(parts, LevelOf(method, level));
        id = sharedNames ? "ZSN" : "ZSB";
    } else if (method == MemberMethod::Lzma) {
        // The filter needs a strict majority: 60 program bytes of 100 turn it on, 50 do not.
        stored = EncodeLzmaStream(parts, LevelOf(method, level), programBytes * 2 > total);
        id = sharedNames ? "LZN" : "LZB";
    } else {
        throw EBuildError("A block of a method that has no stream: " + files.front().name);
    }
    ArchiveWriter writer;
    writer.SetCompressId(id);
    for (size_t i = 0; i < files.size(); ++i) {
        EncodedMember member;
        member.name = std::move(names[i]);
        member.stored = std::move(stored[i]);
        member.compressId = id;
        MemberHeader& h = member.header;
        h.nameLength = static_cast<int16_t>(member.name.size());
        h.fileDate = files[i].fileDate;
        h.attributes = files[i].attributes;
        h.expandedSize = static_cast<int32_t>(files[i].data.size());
        h.storedSize = static_cast<int32_t>(member.stored.size());
        h.method = static_cast<uint8_t>(TMethod::Custom);
        h.checksum = ByteSum(files[i].data);
        h.lockWord = 0;
        writer.Members().push_back(std::move(member));
    }
    return writer;
}
