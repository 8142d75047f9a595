#include "package/CipherSection.h"

#include <cstring>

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
    // A number that must lie from `least` to `most`: one call a field, for the program's size.
    uint32_t Field(size_t size, uint32_t least, uint32_t most) {
        const uint32_t value = Number(size);
        Require(value >= least && value <= most);
        return value;
    }
    void Require(bool condition) { bad_ |= !condition; }
    bool Bad() const { return bad_; }
    size_t Left() const { return data_.size() - at_; }
    size_t At() const { return at_; }

private:
    std::string_view data_;
    size_t at_ = 0;
    bool bad_ = false;
};

struct TEntry {
    std::string_view section;
    TFileKey file;
};

// One file's entry; the reader goes bad when it breaks the format.
TEntry ReadEntry(TReader& in, uint16_t keyCount) {
    TEntry entry;
    entry.section = in.Bytes(in.Field(2, 1, 0xFFFF));
    entry.file.key = static_cast<uint16_t>(in.Field(2, 0, keyCount - 1u));
    entry.file.ownPassword = in.Field(1, 0, 1) != 0;  // the only flag
    return entry;
}

}  // namespace

const TEncryptedFile* TCipherSection::Find(std::string_view section) const {
    for (const TEncryptedFile& file : files)
        if (file.section == section) return &file;
    return nullptr;
}

TCipherView::TCipherView(std::string_view data) : data_(data) {
    TReader in(data);
    in.Require(in.Bytes(8) == "TSCIPHER");
    // Version 1, PBKDF2-HMAC-SHA256, AES-256-GCM in chunks, no flags.
    in.Field(4, 0x00010101, 0x00010101);
    iterations_ = in.Field(4, 1, kMostIterations);
    chunkSize_ = in.Field(4, chunks::kSmallestChunkSize, chunks::kLargestChunkSize);
    salt_ = in.Bytes(in.Field(1, 1, 0xFF));
    keyCount_ = static_cast<uint16_t>(in.Field(2, 1, kNoKey - 1));
    packageKey_ = static_cast<uint16_t>(in.Number(2));
    in.Require(packageKey_ == kNoKey || packageKey_ < keyCount_);
    checksAt_ = in.At();
    in.Bytes(keyCount_ * sizeof(TKeyCheck));
    fileCount_ = in.Number(4);
    filesAt_ = in.At();
    // Each entry takes at least 6 bytes, so a count the data cannot hold goes bad within them.
    for (uint32_t i = 0; i < fileCount_ && !in.Bad(); ++i) ReadEntry(in, keyCount_);
    in.Require(in.Left() == 0);
    if (in.Bad()) chunks::Refuse(kDamaged);
}

TKeyCheck TCipherView::Check(uint16_t key) const {
    // The checks lie as the struct holds them: a nonce, then a tag.
    static_assert(sizeof(TKeyCheck) == crypto::kNonceSize + crypto::kTagSize);
    TKeyCheck check;
    std::memcpy(&check, data_.data() + checksAt_ + key * sizeof check, sizeof check);
    return check;
}

std::optional<TFileKey> TCipherView::Find(std::string_view section) const {
    TReader in(data_.substr(filesAt_));
    for (uint32_t i = 0; i < fileCount_; ++i) {
        const TEntry entry = ReadEntry(in, keyCount_);
        if (entry.section == section) return entry.file;
    }
    return std::nullopt;
}

std::vector<TEncryptedFile> TCipherView::Files() const {
    std::vector<TEncryptedFile> files;
    TReader in(data_.substr(filesAt_));
    for (uint32_t i = 0; i < fileCount_; ++i) {
        const TEntry entry = ReadEntry(in, keyCount_);
        files.push_back({std::string(entry.section), entry.file.key, entry.file.ownPassword});
    }
    return files;
}

TCipherSection DecodeCipherSection(std::string_view data) {
    const TCipherView view(data);
    TCipherSection section;
    section.iterations = view.Iterations();
    section.chunkSize = view.ChunkSize();
    section.salt = std::string(view.Salt());
    section.packageKey = view.PackageKey();
    for (uint16_t key = 0; key < view.KeyCount(); ++key) section.keys.push_back(view.Check(key));
    section.files = view.Files();
    return section;
}

crypto::TKeyBytes DeriveKey(std::string_view password, std::string_view salt, uint32_t iterations) {
    crypto::TKeyBytes key;
    crypto::DerivePbkdf2Sha256(password, salt, iterations, key.bytes, sizeof key.bytes);
    return key;
}

bool PassesCheck(const crypto::TAesGcm& key, const TKeyCheck& check) {
    return key.Open(check.nonce, "TSXCHECK", nullptr, 0, check.tag, nullptr);
}

}  // namespace package
