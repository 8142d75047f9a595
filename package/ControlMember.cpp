#include "package/ControlMember.h"

#include <cstring>

#include "archive/Archive.h"
#include "archive/ArchiveFormat.h"
#include "platform/Stream.h"

using namespace archive_format;

void ExpandControlMember(TArchive& archive, const std::string& archiveBytes, TStream& dest) {
    // A section without an end word, or with no data, reads as empty.
    if (archiveBytes.empty()) throw EEmptyControlSection("The section is empty");
    TMemoryStream source(archiveBytes);
    // The same header checks as an expansion into files makes, before any member is read.
    unsigned char raw[kArchiveHeaderSize];
    if (source.Read(raw, sizeof raw) != sizeof raw) throw EInvalidHeader("Can't recognize compressed file header");
    const ArchiveHeader header = DecodeArchiveHeader(raw);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        throw EInvalidHeader("Can't recognize compressed file header");
    if (header.archiveType != kSingleArchiveType)
        throw EInvalidHeaderArchiveType("Expand can't handle caSingle archive type in compressed header");
    const std::string compressId(header.compressId, 3);
    archive.RecognizeMethod(compressId);

    TStringList members;
    archive.ListArchiveStream(source, members);
    // An archive that declares no bytes at all has its members skipped by every expansion.
    if (members.Count() == 0 || header.totalSize <= 0) throw EEmptyControlSection("The archive holds no file");
    const auto& info = static_cast<const TArchiveMemberInfo&>(*members.Objects(0));
    source.Seek(static_cast<int64_t>(info.HeaderOffset) + kMemberHeaderSize + static_cast<int64_t>(members[0].size()),
                os::SeekOrigin::Begin);
    archive.ExpandMember(dest, source, info.StoredSize, info.ExpandedSize, info.Checksum, info.Method, compressId,
                         info.Locked);
}

std::string ExpandControlMember(TArchive& archive, const std::string& archiveBytes) {
    TMemoryStream dest;
    ExpandControlMember(archive, archiveBytes, dest);
    return dest.Data();
}
