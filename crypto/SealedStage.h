// The stage that opens an encrypted member in front of its method's codec (TMemberStage,
// archive/ArchiveReader.h): its chunks are authenticated and decrypted one at a time, and the
// codec reads what authenticated, as it would read any member's stored bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "archive/ArchiveReader.h"
#include "crypto/ChunkReader.h"

namespace chunks {

// The plain bytes of `member` of the section `section` (its name as the package names it),
// read from `stored`, its chunks of `chunkSize` opened by `key` (a crypto::TAesGcm, or anything
// with its Open). EDamagedMember, with the one text of a chunk that does not authenticate, for
// a member that is not sealed (someone put it there in the clear), for no key (null: its
// password was never given) or a stored size no run of chunks has; reading raises it for a
// chunk that does not authenticate.
template <class TKey>
std::unique_ptr<TStream> OpenSealedMember(TStream& stored, const TArchiveMember& member, const TKey* key,
                                          std::string_view section, uint32_t chunkSize) {
    if (!key || !member.Sealed) Damaged();
    return std::make_unique<TDecryptingStreamOf<TKey>>(stored, member.StoredSize, chunkSize, *key,
                                               TChunkBinding{section, member.Method, member.ExpandedSize});
}

}  // namespace chunks
