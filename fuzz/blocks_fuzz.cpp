// Any bytes as the members of a block (zstd or LZMA, names whole or sharing their beginnings:
// the first byte's two low bits), read member by member with some members skipped (the second
// byte's bits): no member writes past its declared size, a member that expands gives exactly
// that size, and once the stream has failed no later member of it expands. One state serves
// every input, as in a run. The rest of the input, cut in three files named by its bytes and
// written as a block, reads back whole, names and all.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/BlockReader.h"
#include "builder/BlockWriter.h"
#include "platform/Stream.h"

namespace {

TCodecState& State() {
    static TCodecState state;
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool lzma = data[0] & 1;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string archive("\x53\x50\x49\x53\x1A", 5);
    const bool sharedNames = data[0] & 2;
    archive += lzma ? (sharedNames ? "LZN" : "LZB") : (sharedNames ? "ZSN" : "ZSB");
    archive += std::string("\x01\x00\x00\x00\x01", 5) + std::string(8, '\0') + body;

    TMemoryStream stream(archive);
    TArchiveReader reader(stream);
    const std::vector<TArchiveMember> members = reader.List();
    TBlockReader block(reader, stream, members, State());
    bool streamFailed = false;
    for (size_t i = 0; i < members.size() && i < 64; ++i) {
        if (i < 8 && !(data[1] >> i & 1)) continue;  // skipped: decoded and dropped on the way
        TMemoryStream dest;
        bool whole = true;
        try {
            block.Expand(i, dest);
        } catch (const EDamagedMember&) {
            whole = false;
            if (members[i].Method == 3) streamFailed = true;
        } catch (const Exception&) {
            whole = false;
        }
        const int64_t written = static_cast<int64_t>(dest.Data().size());
        if (written > std::max<int32_t>(members[i].ExpandedSize, 0)) __builtin_trap();
        if (whole && members[i].Method == 3 && (streamFailed || written != members[i].ExpandedSize)) __builtin_trap();
    }

    std::vector<ArchiveMemberSource> files(3);
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].name = "<root>\\" + body.substr(i * 7 % (body.size() + 1), 9);
        files[i].data = body.substr(body.size() * i / 3, body.size() / 3 + 1);
        files[i].method = lzma ? MemberMethod::Lzma : MemberMethod::Zstd;
        files[i].level = lzma ? 1 : 3;
    }
    TMemoryStream encoded(BlockArchive(files, sharedNames));
    TArchiveReader again(encoded);
    const std::vector<TArchiveMember> listed = again.List();
    if (listed.size() != files.size()) __builtin_trap();
    for (size_t i = 0; i < files.size(); ++i)
        if (listed[i].Name != files[i].name) __builtin_trap();
    TBlockReader back(again, encoded, listed, State());
    for (size_t i = 0; i < files.size(); ++i) {
        TMemoryStream dest;
        back.Expand(i, dest);
        if (dest.Data() != files[i].data) __builtin_trap();
    }
    return 0;
}
