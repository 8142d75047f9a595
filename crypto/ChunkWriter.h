// Seals a member's bytes into chunks (ChunkFormat.h); the builder's side of ChunkReader.
#pragma once
#include <string>
#include <string_view>

#include "crypto/ChunkFormat.h"

namespace chunks {

// The stored data of `plain` in chunks of `chunkSize`, each with a fresh random nonce.
std::string SealChunks(const crypto::TAesGcm& key, const TChunkBinding& binding, std::string_view plain,
                       uint32_t chunkSize = kDefaultChunkSize);

}  // namespace chunks
