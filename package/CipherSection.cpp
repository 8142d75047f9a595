#include "package/CipherSection.h"

#include <algorithm>

#include "crypto/ChunkFormat.h"

namespace package {
namespace {

const char kDamaged[] = "The package's CIPHER.PAK section cannot be read";

class TReader {
public:
    explicit TReader(std::string_view data) : data_(data) {}

    std::string_view Bytes(size_t count) {
        if (count > data_.size() - at_) throw ECipherSectionError(kDamaged);
        std::string_view bytes = data_.substr(at_, count);
        at_ += count;
        return bytes;
    }
    uint8_t U8() { return static_cast<uint8_t>(Bytes(1)[0]); }
    uint16_t U16() {
        std::string_view b = Bytes(2);
        return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
    }
    uint32_t U32() {
        std::string_view b = Bytes(4);
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(b[i]);
        return value;
    }
    bool AtEnd() const { return at_ == data_.size(); }

private:
    std::string_view data_;
    size_t at_ = 0;
};

void Require(bool condition) {
    if (!condition) throw ECipherSectionError(kDamaged);
}

}  // namespace

const TEncryptedFile* TCipherSection::Find(std::string_view section) const {
    for (const TEncryptedFile& file : files)
        if (file.section == section) return &file;
    return nullptr;
}

TCipherSection DecodeCipherSection(std::string_view data) {
    TReader in(data);
    TCipherSection section;
    Require(in.Bytes(8) == "TSCIPHER");
    Require(in.U8() == 1);  // version
    Require(in.U8() == 1);  // PBKDF2-HMAC-SHA256
    Require(in.U8() == 1);  // AES-256-GCM in chunks
    Require(in.U8() == 0);  // flags
    section.iterations = in.U32();
    Require(section.iterations >= 1 && section.iterations <= kMostIterations);
    section.chunkSize = in.U32();
    Require(section.chunkSize >= chunks::kSmallestChunkSize && section.chunkSize <= chunks::kLargestChunkSize);
    const uint8_t saltSize = in.U8();
    Require(saltSize > 0);
    section.salt = std::string(in.Bytes(saltSize));
    const uint16_t keyCount = in.U16();
    Require(keyCount > 0 && keyCount != kNoKey);
    section.packageKey = in.U16();
    Require(section.packageKey == kNoKey || section.packageKey < keyCount);
    section.keys.resize(keyCount);
    for (TKeyCheck& check : section.keys) {
        std::string_view nonce = in.Bytes(sizeof check.nonce);
        std::copy(nonce.begin(), nonce.end(), check.nonce);
        std::string_view tag = in.Bytes(sizeof check.tag);
        std::copy(tag.begin(), tag.end(), check.tag);
    }
    const uint32_t fileCount = in.U32();
    for (uint32_t i = 0; i < fileCount; ++i) {
        TEncryptedFile file;
        // A name listed twice takes the key of its first entry, as a lookup finds it.
        std::string_view name = in.Bytes(in.U16());
        Require(!name.empty());
        file.section = std::string(name);
        file.key = in.U16();
        Require(file.key < keyCount);
        const uint8_t flags = in.U8();
        Require((flags & ~1u) == 0);
        file.ownPassword = (flags & 1) != 0;
        section.files.push_back(std::move(file));
    }
    Require(in.AtEnd());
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
