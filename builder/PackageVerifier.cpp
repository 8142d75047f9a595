#include "builder/PackageVerifier.h"

#include "archive/Archive.h"
#include "archive/ArchiveFormat.h"
#include "package/ControlSections.h"
#include "paths/Dirs.h"
#include "paths/PathSafety.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"

namespace {

// The package as a whole: it holds sections at all, and matches the digests its builder
// recorded (a package cut short, even to its bare runtime, no longer does).
void CheckWholePackage(const TSectionImage& image, std::vector<std::string>& problems) {
    const TPackageCheck check = image.Check();
    if (check.condition == TPackageCondition::Damaged) problems.push_back("damaged package: " + check.problem);
    if (image.SectionCount() == 0) problems.push_back("the package holds no sections");
}

}  // namespace

// Every section must read back, list one member and expand in memory with a good checksum,
// and every package path must stay below the package root.
std::vector<std::string> VerifyPackage(const std::string& bytes) {
    std::vector<std::string> problems;
    if (bytes.size() < 3 || bytes[2] != '\0') problems.push_back("not branded: the byte at offset 2 is not 0");
    TSectionImage image(bytes);
    const int32_t count = image.SectionCount();
    for (int32_t n = 1; n <= count; ++n) {
        const std::string name = image.SectionName(n);
        const std::string where = "section " + std::to_string(n) + " \"" + name + "\": ";
        const std::string data = image.ReadSection(name);
        if (data.empty()) {
            problems.push_back(where + "does not read back (no end marker, empty, or cut off by another section)");
            continue;
        }
        const bool isFile = name.find("<root>") != std::string::npos;
        if (isFile && !MapsInsideDestination(name)) problems.push_back(where + "package path leaves the package root");
        if (!isFile && !package::IsControlSectionName(name))
            problems.push_back(where + "neither a control section nor below <root>");
        try {
            TMemoryStream archive(data);
            TStringList members;
            TArchive reader;
            reader.ListArchiveStream(archive, members);
            if (members.Count() != 1) {
                problems.push_back(where + "holds " + std::to_string(members.Count()) + " members instead of 1");
                if (members.Count() == 0) continue;
            }
            const std::string member = members[0];
            const std::string expected = FilePart(name);
            if (isFile && member != expected)
                problems.push_back(where + "member \"" + member + "\" is not named like the file");
            if (!isFile && (!IsSafeRelativePath(member) || member.find_first_of("\\/") != std::string::npos))
                problems.push_back(where + "member name \"" + member + "\" is not a plain file name");
            if (data.size() < archive_format::kArchiveHeaderSize || data.compare(0, sizeof archive_format::kMagic, archive_format::kMagic, sizeof archive_format::kMagic) != 0)
                throw EInvalidHeader("Can't recognize compressed file header");
            if (static_cast<uint8_t>(data[12]) != archive_format::kSingleArchiveType)
                throw EInvalidHeaderArchiveType("Expand can't handle caSingle archive type in compressed header");
            reader.RecognizeMethod(data.substr(5, 3));
            for (int i = 0; i < members.Count(); ++i) {
                const auto* info = static_cast<const TArchiveMemberInfo*>(members.Objects(i));
                if (info->Locked) {
                    problems.push_back(where + "member \"" + members[i] + "\" is locked");
                    continue;
                }
                archive.Seek(info->HeaderOffset + 25 + static_cast<int64_t>(members[i].size()), os::SeekOrigin::Begin);
                TMemoryStream expanded;
                reader.ExpandMember(expanded, archive, info->StoredSize, info->ExpandedSize, info->Checksum, info->Method,
                                    data.substr(5, 3), false);
                if (expanded.Size() != info->ExpandedSize)
                    problems.push_back(where + "member \"" + members[i] + "\" expands to " +
                                              std::to_string(expanded.Size()) + " bytes instead of " +
                                              std::to_string(info->ExpandedSize));
            }
        } catch (const Exception& e) {
            problems.push_back(where + e.ClassName() + ": " + e.Message());
        }
    }
    CheckWholePackage(image, problems);
    return problems;
}

