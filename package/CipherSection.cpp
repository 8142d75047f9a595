#include "package/CipherSection.h"

#include "crypto/ChunkFormat.h"

namespace package {
namespace {

const char kDamaged[] = "The package's CIPHER.PAK section cannot be read";

// Reads the section front to back. A read past the end gives nothing and marks the data bad, as
// a failed requirement does; the decoder refuses bad data once, at its end, so that no read or
// check carries a throw of its own.
class TReader {
public:
    explicit TReader(std::string_view data) : data_(data) {}

    std::string_view Bytes(size_t count) {
        if (count > data_.size() - at_) {
            bad_ = true;
            at_ = data_.size();
            return {};
        }
        std::string_view bytes = data_.substr(at_, count);
        at_ += count;
        return bytes;
    }
    // A little-endian number of `size` bytes (1 to 4); 0 past the end.
    uint32_t Number(size_t size) {
        std::string_view b = Bytes(size);
        uint32_t value = 0;
        for (size_t i = b.size(); i-- > 0;) value = value << 8 | static_cast<uint8_t>(b[i]);
        return value;
    }
    void Require(bool condition) { bad_ |= !condition; }
    bool Bad() const { return bad_; }
    size_t Left() const { return data_.size() - at_; }

private:
    std::string_view data_;
    size_t at_ = 0;
    bool bad_ = false;
};

}  // namespace

const TEncryptedFile* TCipherSection::Find(std::string_view section) const {
    for (const TEncryptedFile& file : files)
        if (file.section == section) return &file;
    return nullptr;
}

TCipherSection DecodeCipherSection(std::string_view data) {
    TReader in(data);
    TCipherSection section;
    in.Require(in.Bytes(8) == "TSCIPHER");
    // Version 1, PBKDF2-HMAC-SHA256, AES-256-GCM in chunks, no flags.
    in.Require(in.Number(4) == 0x00010101);
    section.iterations = in.Number(4);
    in.Require(section.iterations >= 1 && section.iterations <= kMostIterations);
    section.chunkSize = in.Number(4);
    in.Require(section.chunkSize >= chunks::kSmallestChunkSize && section.chunkSize <= chunks::kLargestChunkSize);
    const size_t saltSize = in.Number(1);
    in.Require(saltSize > 0);
    section.salt = std::string(in.Bytes(saltSize));
    const uint16_t keyCount = static_cast<uint16_t>(in.Number(2));
    in.Require(keyCount > 0 && keyCount != kNoKey);
    section.packageKey = static_cast<uint16_t>(in.Number(2));
    in.Require(section.packageKey == kNoKey || section.packageKey < keyCount);
    // The checks lie as the struct holds them: a nonce, then a tag.
    static_assert(sizeof(TKeyCheck) == crypto::kNonceSize + crypto::kTagSize);
    const std::string_view checks = in.Bytes(keyCount * sizeof(TKeyCheck));
    section.keys = std::vector<TKeyCheck>(keyCount);
    checks.copy(reinterpret_cast<char*>(section.keys.data()), checks.size());
    const uint32_t fileCount = in.Number(4);
    // Each entry takes at least 6 bytes: a count the data cannot hold is refused before any room is made for it.
    in.Require(fileCount <= in.Left() / 6);
    if (!in.Bad()) section.files = std::vector<TEncryptedFile>(fileCount);
    for (TEncryptedFile& file : section.files) {
        // A name listed twice takes the key of its first entry, as a lookup finds it.
        const std::string_view name = in.Bytes(in.Number(2));
        in.Require(!name.empty());
        file.section = std::string(name);
        file.key = static_cast<uint16_t>(in.Number(2));
        in.Require(file.key < keyCount);
        const uint32_t flags = in.Number(1);
        in.Require((flags & ~1u) == 0);
        file.ownPassword = (flags & 1) != 0;
    }
    in.Require(in.Left() == 0);
    if (in.Bad()) throw ECipherSectionError(kDamaged);
    return section;
}

crypto::TKeyBytes DeriveKey(std::string_view password, const TCipherSection& section) {
    crypto::TKeyBytes key;
    crypto::DerivePbkdf2Sha256(password, section.salt, section.iterations, key.bytes, sizeof key.bytes);
    return key;
}

bool PassesCheck(const crypto::TAesGcm& key, const TKeyCheck& check) {
    return key.Open(check.nonce, "TSXCHECK", nullptr, 0, check.tag, nullptr);
}

}  // namespace package
