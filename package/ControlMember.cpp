#include "package/ControlMember.h"

#include "archive/ArchiveReader.h"
#include "platform/Stream.h"

void ExpandControlMember(const std::string& archiveBytes, TStream& dest, TCodecState& state,
                         const TCodecEvents& events) {
    // A section without an end word, or with no data, reads as empty.
    if (archiveBytes.empty()) throw EEmptyControlSection("The section is empty");
    TMemoryStream source(archiveBytes);
    TArchiveReader reader(source);
    // The same header checks as an expansion into files makes, before any member is read.
    reader.CheckHead();
    const std::vector<TArchiveMember> members = reader.List();
    // An archive that declares no bytes at all has its members skipped by every expansion.
    if (members.empty() || reader.Head().TotalSize <= 0) throw EEmptyControlSection("The archive holds no file");
    TExpandOptions options;
    options.Events = events;
    reader.Expand(members.front(), dest, state, options);
}

std::string ExpandControlMember(const std::string& archiveBytes, TCodecState& state, const TCodecEvents& events) {
    TMemoryStream dest;
    ExpandControlMember(archiveBytes, dest, state, events);
    return dest.Data();
}
