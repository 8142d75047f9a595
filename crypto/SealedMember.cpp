/*
 * Lays a decrypting stream over a member's stored bytes, then copies or decodes the plain bytes
 * into the destination as the method demands. An unknown method raises an error.
 */
#include "crypto/SealedMember.h"

#include "archive/ArchiveFormat.h"

namespace chunks {

void ExpandSealedMember(const TCodecEvents& events, TStream& dest, TStream& source, int32_t storedSize,
                        int32_t expandedSize, int method, uint32_t chunkSize, const TChunkOpener& opener,
                        const TChunkBinding& binding) {
    TDecryptingStream plain(source, storedSize, chunkSize, opener, binding);
    const auto plainSize = static_cast<int32_t>(plain.Size());
    switch (method) {
    case archive_format::kMethodStored:
        // Compared before the copy, so a wrong declared size puts nothing into `dest`.
        if (plainSize != expandedSize) throw EDamagedMember("An encrypted member holds another size than it declares");
        dest.CopyFrom(plain, plainSize);
        break;
    case archive_format::kMethodRle:
    case archive_format::kMethodLzh: {
        uint32_t checksum = 0;  // an encrypted member keeps none: its chunks' tags check it
        RunCodec(events, dest, plain, plainSize, expandedSize, method, checksum, true);
        break;
    }
    default:
        throw EDamagedMember("An encrypted member of a method that cannot be expanded");
    }
    // The codec may stop before the last chunk; this call has the remaining ones checked too.
    plain.Finish();
}

}  // namespace chunks
