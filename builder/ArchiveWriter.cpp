/*
 * Turns member sources into coded members and joins them into the bytes of one archive. Add
 * chooses or runs an encoder, checks the size limits and fills in the member's header; Bytes then
 * writes the archive header, followed by the header, name and stored bytes of each member in list
 * order. Callers may alter the list in between, so Bytes works out the identifier and total,
 * unless they were set, from the list as it stands.
 */
#include "builder/ArchiveWriter.h"

#include "archive/Methods.h"

#include <exception>
#include <limits>
#include <optional>

#include "builder/BuildError.h"
#include "builder/Encoders.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"

using namespace archive_format;

namespace {

// Lets Auto pass over an encoder that throws; with a method named outright, the same exception
// leaves Add.
std::optional<std::string> TryEncode(std::string (*encoder)(std::string_view), const std::string& data) {
    try {
        return encoder(data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string Encode(MemberMethod method, const std::string& data, int level) {
    switch (method) {
        case MemberMethod::Stored: return data;
        case MemberMethod::Rle: return EncodeRle(data);
        case MemberMethod::Lzh: return EncodeLzh(data);
        case MemberMethod::Zstd: return EncodeZstd(data, LevelOf(method, level));
        case MemberMethod::Lzma: return EncodeLzma(data, LevelOf(method, level), LooksLikeProgram(data));
        case MemberMethod::Auto: break;
    }
    return data;
}

// The method number a member header holds for a method.
uint8_t HeaderMethod(MemberMethod method) {
    // Stored, Rle and Lzh go out as their own numbers, 0 to 2. Zstd and Lzma both become Custom,
    // so only the archive's identifier tells them apart.
    return CustomMethodId(method)[0] ? static_cast<uint8_t>(TMethod::Custom) : static_cast<uint8_t>(method);
}

bool HoldsMarker(const std::string& bytes) {
    return bytes.find(StartMarker()) != std::string::npos || bytes.find(EndMarker()) != std::string::npos;
}

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

}  // namespace

int LevelOf(MemberMethod method, int level) {
    if (level != 0) return level;
    return method == MemberMethod::Zstd ? 19 : method == MemberMethod::Lzma ? 9 : 0;
}

const char* CustomMethodId(MemberMethod method) {
    switch (method) {
        case MemberMethod::Zstd: return "ZST";
        case MemberMethod::Lzma: return "LZM";
        default: return "";
    }
}

// The refusals come before the member is appended, so a throw leaves the list as it was. The
// returned reference points into a vector: another Add may invalidate it.
EncodedMember& ArchiveWriter::Add(const ArchiveMemberSource& source) {
    if (source.name.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
        throw EBuildError("Member name longer than 32767 bytes: " + source.name.substr(0, 64) + "...");
    if (static_cast<int64_t>(source.data.size()) > kMaxSize)
        throw EBuildError("Member larger than 2 GB: " + source.name);

    MemberMethod method = source.method;
    std::string stored;
    if (method == MemberMethod::Auto) {
        // Stored bytes holding a section marker word would break the package they go into,
        // so such a form is taken only when every form holds one.
        method = MemberMethod::Stored;
        stored = source.data;
        bool storedHasMarker = HoldsMarker(stored);
        for (MemberMethod candidate : {MemberMethod::Rle, MemberMethod::Lzh}) {
            auto coded = TryEncode(candidate == MemberMethod::Rle ? EncodeRle : EncodeLzh, source.data);
            if (!coded) continue;
            bool hasMarker = HoldsMarker(*coded);
            // A marker outweighs size. If the data is 100 bytes with a marker, a run-length form
            // of 120 without one wins; an LZH form of 50 with a marker then loses to it, while one
            // of 110 without a marker wins on size.
            bool better = hasMarker == storedHasMarker ? coded->size() < stored.size() : storedHasMarker;
            if (better) {
                stored = std::move(*coded);
                method = candidate;
                storedHasMarker = hasMarker;
            }
        }
    } else {
        stored = Encode(method, source.data, source.level);
        // Equal size counts as no gain: 500 bytes coded to 500 are stored. The method changes
        // before the identifier is looked up, so such a member does not tie the archive to a
        // custom method.
        if (source.storeWhenLarger && stored.size() >= source.data.size()) {
            method = MemberMethod::Stored;
            stored = source.data;
        }
    }
    const std::string compressId = CustomMethodId(method);
    if (!compressId.empty())
        for (const EncodedMember& m : members_)
            if (!m.compressId.empty() && m.compressId != compressId)
                throw EBuildError("Members of two custom methods in one archive: " + source.name);
    // Coding can make data grow, so the stored form needs its own check before its size is
    // narrowed to 32 bits.
    if (static_cast<int64_t>(stored.size()) > kMaxSize) throw EBuildError("Member larger than 2 GB: " + source.name);

    EncodedMember member;
    member.name = source.name;
    member.stored = std::move(stored);
    member.compressId = compressId;
    MemberHeader& h = member.header;
    h.nameLength = static_cast<int16_t>(source.name.size());
    h.fileDate = source.fileDate;
    h.attributes = source.attributes;
    h.expandedSize = static_cast<int32_t>(source.data.size());
    h.storedSize = static_cast<int32_t>(member.stored.size());
    h.method = HeaderMethod(method);
    h.checksum = ByteSum(source.data) + source.key;
    h.lockWord = source.key != 0 ? 1 : 0;
    members_.push_back(std::move(member));
    return members_.back();
}

std::string ArchiveWriter::Bytes() const {
    std::string id = compressId_;
    for (const EncodedMember& m : members_)
        if (id.empty() && !m.compressId.empty()) id = m.compressId;
    // The mask keeps the method within 0 to 3 even if the header was altered after Add.
    if (id.empty())
        id = MethodId(members_.empty() ? TMethod::Stored : static_cast<TMethod>(members_.front().header.method & 3));
    int64_t total = totalSize_;
    if (!totalSizeSet_) {
        total = 0;
        // Sizes of 10 and 0 give a total of 11, and an archive of no members gets 1. The sum is
        // kept in 64 bits so that it can pass the limit and be refused instead of wrapping.
        for (const EncodedMember& m : members_) total += m.header.expandedSize;
        // Expansion stops once the total is reached, which would drop a trailing empty member.
        if (members_.empty() || members_.back().header.expandedSize == 0) ++total;
        if (total > kMaxSize) throw EBuildError("Archive larger than 2 GB expanded");
    }
    std::string out = EncodeArchiveHeader(id, static_cast<int32_t>(total), archiveType_);
    for (const EncodedMember& m : members_) {
        out += EncodeMemberHeader(m.header);
        out += m.name;
        out += m.stored;
    }
    return out;
}

// The bytes are complete before the file is opened, so a refusal in Bytes leaves the file at the
// path untouched.
void ArchiveWriter::SaveToFile(const std::string& path) const {
    std::string bytes = Bytes();
    TFileStream out(path, FileMode::Create);
    out.WriteBuffer(bytes.data(), bytes.size());
}

std::string SingleMemberArchive(const ArchiveMemberSource& source) {
    ArchiveWriter writer;
    writer.Add(source);
    return writer.Bytes();
}
