// The system's cryptography (CNG) under Wine: the published answers, the chunked format of
// encrypted members with every chunk one call, and a key derived at the package's cost.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "crypto/ChunkReader.h"
#include "crypto/ChunkWriter.h"
#include "package/CipherSection.h"
#include "tests/unit/CryptoKnownAnswerTests.h"

namespace {

void CheckRoundTripAndRefusal(const crypto::TAesGcm& key, const chunks::TChunkBinding& binding, const std::string& plain,
                              uint32_t chunkSize) {
    const std::string stored = chunks::SealChunks(key, binding, plain, chunkSize);
    EXPECT_EQ(static_cast<int64_t>(stored.size()),
              chunks::TChunkLayout::StoredSizeOf(static_cast<int64_t>(plain.size()), chunkSize));
    for (bool damaged : {false, true}) {
        std::string data = stored;
        if (damaged) data[chunkSize + chunks::kOverhead + 100] ^= 1;  // in the second chunk
        TMemoryStream source(data);
        chunks::TDecryptingStream reader(source, static_cast<int64_t>(data.size()), chunkSize, key, binding);
        std::string out(plain.size(), '\0');
        size_t got = 0;
        try {
            for (size_t n; (n = reader.Read(out.data() + got, 30000)) > 0;) got += n;
            reader.Finish();
            EXPECT_FALSE(damaged);
        } catch (const EDamagedMember&) {
            EXPECT_TRUE(damaged);
        }
        // A read that meets the damaged chunk fails; what it had copied before came from the first.
        if (damaged) {
            EXPECT_LE(got, chunkSize);
        } else {
            EXPECT_EQ(got, plain.size());
        }
        EXPECT_EQ(out.substr(0, got), plain.substr(0, got));
    }
}

// A chunk that fails its tag hands nothing on, though the system writes the unauthenticated
// bytes out before it reports the failure; at the builder's chunk size and at the 64 KiB of
// earlier packages, each a member of two whole chunks and a short one.
TEST(CngChunks, RoundTripAndRefusal) {
    crypto::TKeyBytes bytes;
    std::memset(bytes.bytes, 0x42, sizeof bytes.bytes);
    const crypto::TAesGcm key(bytes);
    for (const uint32_t chunkSize : {chunks::kDefaultChunkSize, uint32_t{64 * 1024}}) {
        SCOPED_TRACE(chunkSize);
        const size_t size = 2 * chunkSize + chunkSize / 3;
        const chunks::TChunkBinding binding{"<root>\\a.txt", 0, static_cast<int32_t>(size)};
        std::string plain(size, '\0');
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + i / 1000);
        CheckRoundTripAndRefusal(key, binding, plain, chunkSize);
    }
}

// What a password costs a user: printed, not held to a bound.
TEST(CngChunks, KeyDerivationAtThePackagesCost) {
    package::TCipherSection section;
    section.salt = std::string(package::kSaltSize, 's');
    section.iterations = package::kLeastIterations;
    const DWORD start = GetTickCount();
    const crypto::TKeyBytes key = package::DeriveKey("correct horse battery staple", section);
    std::printf("PBKDF2-HMAC-SHA256, %u iterations: %lu ms\n", section.iterations,
                static_cast<unsigned long>(GetTickCount() - start));
    // Python's hashlib.pbkdf2_hmac gives the same at this cost.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.bytes), sizeof key.bytes),
              crypto_vectors::FromHex("9ad06ab899cbd3b506439364323e7f60481d39bb1791e15a539fa6e8b059d8f1"));
}

}  // namespace
