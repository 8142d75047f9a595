/*
 * Refuses a member that is not sealed, and otherwise returns a stream that decrypts the stored
 * bytes, bound to the section name, the method and the expanded size.
 */
#include "crypto/SealedStage.h"

#include "crypto/ChunkReader.h"

namespace chunks {

std::unique_ptr<TStream> OpenSealedMember(TStream& stored, const TArchiveMember& member, const crypto::TOpener& key,
                                          const std::string& section, uint32_t chunkSize) {
    if (!member.Sealed) throw EDamagedMember("An encrypted file whose member is not sealed");
    return std::make_unique<TDecryptingStream>(stored, member.StoredSize, chunkSize, key,
                                               TChunkBinding{section, member.Method, member.ExpandedSize});
}

}  // namespace chunks
