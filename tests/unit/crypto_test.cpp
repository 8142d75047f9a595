// The cryptography of encrypted packages, natively: the backend against published answers, the
// chunked format of encrypted members against every change a package can suffer, CIPHER.PAK,
// and the key ring a run unlocks.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/ChunkReader.h"
#include "crypto/ChunkWriter.h"
#include "package/CipherSection.h"
#include "package/KeyRing.h"
#include "tests/unit/CryptoKnownAnswerTests.h"

namespace {

using namespace chunks;

constexpr uint32_t kChunk = 1024;  // the smallest a reader takes: small fixtures, many chunks

crypto::TKeyBytes KeyOf(uint8_t fill) {
    crypto::TKeyBytes key;
    std::memset(key.bytes, fill, sizeof key.bytes);
    return key;
}

std::string Text(size_t size, uint32_t seed = 1) {
    std::string text(size, '\0');
    for (char& c : text) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 16);
    }
    return text;
}

const TChunkBinding kBinding{"<root>\\docs\\a.txt", 2, 5000};

// Reads the plain bytes of `stored` as a member; what came out before a failure is in `got`.
std::string ReadAll(const std::string& stored, const crypto::TAesGcm& key, const TChunkBinding& binding,
                    std::string* got = nullptr) {
    TMemoryStream source(stored);
    TDecryptingStream plain(source, static_cast<int64_t>(stored.size()), kChunk, key, binding);
    std::string out;
    char buffer[700];  // not a divisor of the chunk size: reads cross chunk bounds
    try {
        for (size_t n; (n = plain.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        plain.Finish();
    } catch (...) {
        if (got) *got = out;
        throw;
    }
    if (got) *got = out;
    return out;
}

TEST(ChunkFormat, LayoutFollowsFromTheStoredSizeAlone) {
    struct Case {
        int64_t plain;
        uint32_t chunks;
    };
    for (const Case c : {Case{0, 1}, {1, 1}, {kChunk - 1, 1}, {kChunk, 1}, {kChunk + 1, 2}, {3 * kChunk, 3},
                         {3 * kChunk + 5, 4}}) {
        const int64_t stored = TChunkLayout::StoredSizeOf(c.plain, kChunk);
        const std::optional<TChunkLayout> layout = TChunkLayout::Of(stored, kChunk);
        ASSERT_TRUE(layout) << c.plain;
        EXPECT_EQ(layout->Count(), c.chunks) << c.plain;
        EXPECT_EQ(layout->PlainSize(), c.plain);
    }
    // Sizes no run of chunks has: shorter than a nonce and a tag, or a last chunk that is.
    for (int64_t stored : {int64_t{0}, int64_t{27}, int64_t{kChunk + kOverhead + 1}, int64_t{kChunk + kOverhead + 27}})
        EXPECT_FALSE(TChunkLayout::Of(stored, kChunk)) << stored;
    EXPECT_FALSE(TChunkLayout::Of(100, kSmallestChunkSize - 1));
    EXPECT_FALSE(TChunkLayout::Of(100, kLargestChunkSize + 1));
}

// The associated data are part of the format: every package ever built seals its chunks with
// exactly these bytes, whichever way they are made.
TEST(ChunkFormat, AssociatedDataAreTheFormatsBytes) {
    const std::string name = "<root>\\docs\\a.txt";
    EXPECT_EQ(ChunkAad(kBinding, 0x01020304, false),
              std::string("TSXCHUNK\x04\x03\x02\x01\x00\x02\x88\x13\x00\x00", 18) + name);
    std::string aad = ChunkAad(kBinding, 0, false);
    SetChunkPlace(aad, 7, true);
    EXPECT_EQ(aad, std::string("TSXCHUNK\x07\x00\x00\x00\x01\x02\x88\x13\x00\x00", 18) + name);
    EXPECT_EQ(ChunkAad({"", 0, -1}, 0, true), std::string("TSXCHUNK\x00\x00\x00\x00\x01\x00\xFF\xFF\xFF\xFF", 18));
}

TEST(ChunkFormat, RoundTripsEverySize) {
    const crypto::TAesGcm key(KeyOf(7));
    for (size_t size : {size_t{0}, size_t{1}, size_t{kChunk - 1}, size_t{kChunk}, size_t{kChunk + 1},
                        size_t{5 * kChunk + 123}}) {
        const std::string plain = Text(size);
        const std::string stored = SealChunks(key, kBinding, plain, kChunk);
        EXPECT_EQ(static_cast<int64_t>(stored.size()), TChunkLayout::StoredSizeOf(size, kChunk));
        EXPECT_EQ(ReadAll(stored, key, kBinding), plain) << size;
    }
}

// Each change a package can suffer fails the member, and nothing of the chunk that failed, or
// of any chunk after it, comes out.
TEST(ChunkFormat, EveryChangeFailsAndHandsOnNothingUnauthenticated) {
    const crypto::TAesGcm key(KeyOf(7)), otherKey(KeyOf(8));
    const std::string plain = Text(4 * kChunk + 300);
    const std::string stored = SealChunks(key, kBinding, plain, kChunk);
    const std::string otherFile = SealChunks(key, {"<root>\\b.txt", 2, 5000}, plain, kChunk);
    const size_t whole = kChunk + kOverhead;
    auto flip = [&](size_t at) {
        std::string s = stored;
        s[at] = static_cast<char>(s[at] ^ 0x80);
        return s;
    };
    auto chunk = [&](const std::string& s, size_t i) { return s.substr(i * whole, whole); };
    struct Case {
        const char* what;
        std::string stored;
        TChunkBinding binding;
        const crypto::TAesGcm& key;
        size_t goodChunks;  // chunks that authenticate before the first that does not
    };
    std::string swapped = stored;
    swapped.replace(1 * whole, whole, chunk(stored, 2));
    swapped.replace(2 * whole, whole, chunk(stored, 1));
    std::string moved = stored;
    moved.replace(2 * whole, whole, chunk(otherFile, 2));
    std::string repeated = stored;
    repeated.replace(3 * whole, whole, chunk(stored, 2));
    const Case cases[] = {
        {"flipped nonce byte", flip(2 * whole + 3), kBinding, key, 2},
        {"flipped ciphertext byte", flip(2 * whole + 500), kBinding, key, 2},
        {"flipped tag byte", flip(3 * whole - 1), kBinding, key, 2},
        {"flipped byte of the last chunk", flip(stored.size() - 40), kBinding, key, 4},
        {"swapped chunks", swapped, kBinding, key, 1},
        {"chunk moved from another file", moved, kBinding, key, 2},
        {"chunk repeated", repeated, kBinding, key, 3},
        {"last chunk cut off", stored.substr(0, 4 * whole), kBinding, key, 3},
        {"last chunk cut short", stored.substr(0, stored.size() - 1), kBinding, key, 4},
        {"a chunk grown", stored + std::string(1, 'x'), kBinding, key, 4},
        {"first chunk dropped", stored.substr(whole), kBinding, key, 0},
        {"another member's method", stored, {kBinding.section, 1, kBinding.expandedSize}, key, 0},
        {"another expanded size", stored, {kBinding.section, kBinding.method, 5001}, key, 0},
        {"another section name", stored, {"<root>\\docs\\A.txt", 2, 5000}, key, 0},
        {"another key", stored, kBinding, otherKey, 0},
    };
    for (const Case& c : cases) {
        std::string got;
        EXPECT_THROW(ReadAll(c.stored, c.key, c.binding, &got), EDamagedMember) << c.what;
        EXPECT_LE(got.size(), c.goodChunks * kChunk) << c.what;
        EXPECT_EQ(got, plain.substr(0, got.size())) << c.what;
    }
    // A size no run of chunks has is refused before anything is read.
    TMemoryStream source(stored);
    EXPECT_THROW(TDecryptingStream(source, whole + 10, kChunk, key, kBinding), EDamagedMember);
}

// The tags of chunks a member's method did not need are checked all the same.
TEST(ChunkFormat, FinishChecksTheChunksNotRead) {
    const crypto::TAesGcm key(KeyOf(7));
    std::string stored = SealChunks(key, kBinding, Text(3 * kChunk), kChunk);
    stored[stored.size() - 1] ^= 1;
    TMemoryStream source(stored);
    TDecryptingStream plain(source, static_cast<int64_t>(stored.size()), kChunk, key, kBinding);
    char first[10];
    EXPECT_EQ(plain.Read(first, sizeof first), sizeof first);
    EXPECT_THROW(plain.Finish(), EDamagedMember);
}

TEST(ChunkFormat, EachChunkHasItsOwnNonce) {
    const crypto::TAesGcm key(KeyOf(7));
    const std::string plain(3 * kChunk, 'a');
    const std::string one = SealChunks(key, kBinding, plain, kChunk), two = SealChunks(key, kBinding, plain, kChunk);
    const size_t whole = kChunk + kOverhead;
    EXPECT_NE(one.substr(0, 12), one.substr(whole, 12));
    EXPECT_NE(one.substr(0, 12), two.substr(0, 12));
    EXPECT_NE(one, two);
}

package::TCipherSection SampleSection() {
    package::TCipherSection section;
    section.iterations = 1000;
    section.chunkSize = kChunk;
    section.salt = std::string(16, 's');
    section.keys.resize(2);
    section.keys[1].tag[0] = 9;
    section.packageKey = 0;
    section.files = {{"<root>\\a.txt", 0, false}, {"<root>\\\xC3\xA9t\xC3\xA9.txt", 1, true}};
    return section;
}

TEST(CipherSection, ReadsBackAsWritten) {
    const package::TCipherSection section = SampleSection();
    const package::TCipherSection back = package::DecodeCipherSection(package::EncodeCipherSection(section));
    EXPECT_EQ(back.iterations, 1000u);
    EXPECT_EQ(back.chunkSize, kChunk);
    EXPECT_EQ(back.salt, section.salt);
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[1].tag[0], 9);
    EXPECT_EQ(back.packageKey, 0);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[1].section, "<root>\\\xC3\xA9t\xC3\xA9.txt");
    EXPECT_EQ(back.files[1].key, 1);
    EXPECT_TRUE(back.files[1].ownPassword);
    EXPECT_EQ(back.Find("<root>\\a.txt"), &back.files[0]);
    EXPECT_EQ(back.Find("<root>\\A.txt"), nullptr);
}

TEST(CipherSection, RefusesWhatDoesNotReadAsTheFormatSays) {
    const std::string good = package::EncodeCipherSection(SampleSection());
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(package::DecodeCipherSection(good.substr(0, cut)), package::ECipherSectionError) << cut;
    auto with = [](auto change) {
        package::TCipherSection section = SampleSection();
        change(section);
        return package::EncodeCipherSection(section);
    };
    auto patched = [&](size_t at, char byte) {
        std::string s = good;
        s[at] = byte;
        return s;
    };
    const std::pair<const char*, std::string> bad[] = {
        {"trailing byte", good + "x"},
        {"other magic", patched(0, 'X')},
        {"version 2", patched(8, 2)},
        {"other key derivation", patched(9, 2)},
        {"other cipher", patched(10, 2)},
        {"flags", patched(11, 1)},
        {"no iterations", with([](auto& s) { s.iterations = 0; })},
        {"too many iterations", with([](auto& s) { s.iterations = package::kMostIterations + 1; })},
        {"chunk too small", with([](auto& s) { s.chunkSize = kSmallestChunkSize - 1; })},
        {"chunk too large", with([](auto& s) { s.chunkSize = kLargestChunkSize + 1; })},
        {"no salt", with([](auto& s) { s.salt.clear(); })},
        {"no keys", with([](auto& s) { s.keys.clear(), s.packageKey = package::kNoKey, s.files.clear(); })},
        {"package key missing", with([](auto& s) { s.packageKey = 2; })},
        {"file key missing", with([](auto& s) { s.files[0].key = 2; })},
        {"empty file name", with([](auto& s) { s.files[0].section.clear(); })},
    };
    for (const auto& [what, data] : bad) {
        EXPECT_THROW(package::DecodeCipherSection(data), package::ECipherSectionError) << what;
        EXPECT_THROW(package::TKeyRing{std::string_view(data)}, package::ECipherSectionError) << what << ", a ring";
    }
}

TEST(CipherView, FindsEachFileByItsExactName) {
    package::TCipherSection section = SampleSection();
    section.files.push_back({"<root>\\a.txt", 1, true});  // listed twice: the first entry counts
    section.files.push_back({"<root>\\b\\c.txt", 1, false});
    const std::string data = package::EncodeCipherSection(section);
    const package::TCipherView view(data);
    struct TCase {
        const char* name;
        bool found;
        uint16_t key;
        bool ownPassword;
    };
    const TCase cases[] = {
        {"<root>\\a.txt", true, 0, false},
        {"<root>\\\xC3\xA9t\xC3\xA9.txt", true, 1, true},
        {"<root>\\b\\c.txt", true, 1, false},
        {"<root>\\A.txt", false, 0, false},
        {"<root>\\a.txt ", false, 0, false},
        {"<root>\\a.tx", false, 0, false},
        {"a.txt", false, 0, false},
        {"<root>\\b", false, 0, false},
        {"", false, 0, false},
    };
    for (const TCase& c : cases) {
        const std::optional<package::TFileKey> file = view.Find(c.name);
        ASSERT_EQ(file.has_value(), c.found) << c.name;
        if (!file) continue;
        EXPECT_EQ(file->key, c.key) << c.name;
        EXPECT_EQ(file->ownPassword, c.ownPassword) << c.name;
    }
    EXPECT_EQ(view.KeyCount(), 2);
    EXPECT_EQ(view.PackageKey(), 0);
    EXPECT_EQ(view.Check(1).tag[0], 9);
}

TEST(CipherView, RefusesADamagedSectionBeforeAnyLookup) {
    const std::string good = package::EncodeCipherSection(SampleSection());
    // Where the last entry's flags and key lie: the section ends with them.
    const size_t flagsAt = good.size() - 1, keyAt = good.size() - 3;
    auto patched = [&](size_t at, char byte) {
        std::string s = good;
        s[at] = byte;
        return s;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"entry cut short", good.substr(0, good.size() - 1)},
        {"entry of a key there is none of", patched(keyAt, 2)},
        {"entry with unknown flags", patched(flagsAt, 3)},
        {"one more entry counted than there is", [&] {
             package::TCipherSection none = SampleSection();
             none.files.clear();
             const size_t countAt = package::EncodeCipherSection(none).size() - 4;
             return patched(countAt, 3);
         }()},
    };
    for (const auto& [what, data] : cases) {
        EXPECT_THROW(package::TCipherView{data}, package::ECipherSectionError) << what;
        EXPECT_THROW(package::TKeyRing{data}, package::ECipherSectionError) << what << ", a ring";
    }
    EXPECT_NO_THROW(package::TCipherView{good});
}

TEST(KeyRing, UnlocksByTheCheckAndDerivesEachPasswordOnce) {
    package::TCipherSection section = SampleSection();
    auto keyOf = [&](const std::string& password) { return crypto::TAesGcm(package::DeriveKey(password, section)); };
    const crypto::TAesGcm first = keyOf("first"), second = keyOf("zweite \xC3\xA9");
    section.keys = {package::MakeKeyCheck(first), package::MakeKeyCheck(second)};
    package::TKeyRing ring(package::EncodeCipherSection(section));
    EXPECT_EQ(ring.Key(0), nullptr);
    EXPECT_FALSE(ring.Unlock(0, "First"));
    EXPECT_FALSE(ring.Unlock(0, "first "));
    EXPECT_FALSE(ring.Unlock(0, "zweite \xC3\xA9"));
    EXPECT_EQ(ring.Key(0), nullptr);
    EXPECT_TRUE(ring.Unlock(0, "first"));
    EXPECT_TRUE(ring.Unlock(1, "zweite \xC3\xA9"));
    EXPECT_FALSE(ring.Unlock(1, "first"));
    EXPECT_FALSE(ring.Unlock(2, "first"));
    EXPECT_EQ(ring.Derivations(), 4u);  // "First", "first ", the second password, "first": each once
    // A wrong password later locks nothing, and a key past the section's is never there.
    EXPECT_FALSE(ring.Unlock(0, "zweite \xC3\xA9"));
    EXPECT_NE(ring.Key(0), nullptr);
    EXPECT_NE(ring.Key(0), ring.Key(1));
    EXPECT_EQ(ring.Key(2), nullptr);
    EXPECT_EQ(ring.Derivations(), 4u);
    // The unlocked key opens what the key sealed.
    ASSERT_NE(ring.Key(1), nullptr);
    const std::string stored = SealChunks(second, kBinding, "hello", kChunk);
    EXPECT_EQ(ReadAll(stored, *ring.Key(1), kBinding), "hello");
}

}  // namespace
