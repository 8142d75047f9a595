// The builder's side of CIPHER.PAK, apart from the runtime's reader so that the runtime
// carries neither the writer nor the sealing it needs.
#include "package/CipherSection.h"

namespace package {
namespace {

void PutU16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeCipherSection(const TCipherSection& section) {
    std::string out = "TSCIPHER";
    out += '\x01';  // version
    out += '\x01';  // PBKDF2-HMAC-SHA256
    out += '\x01';  // AES-256-GCM in chunks
    out += '\x00';  // flags
    PutU32(out, section.iterations);
    PutU32(out, section.chunkSize);
    out += static_cast<char>(section.salt.size());
    out += section.salt;
    PutU16(out, static_cast<uint16_t>(section.keys.size()));
    PutU16(out, section.packageKey);
    for (const TKeyCheck& check : section.keys) {
        out.append(reinterpret_cast<const char*>(check.nonce), sizeof check.nonce);
        out.append(reinterpret_cast<const char*>(check.tag), sizeof check.tag);
    }
    PutU32(out, static_cast<uint32_t>(section.files.size()));
    for (const TEncryptedFile& file : section.files) {
        PutU16(out, static_cast<uint16_t>(file.section.size()));
        out += file.section;
        PutU16(out, file.key);
        out += static_cast<char>(file.ownPassword ? 1 : 0);
    }
    return out;
}

TKeyCheck MakeKeyCheck(const crypto::TAesGcm& key) {
    TKeyCheck check;
    crypto::RandomBytes(check.nonce, sizeof check.nonce);
    key.Seal(check.nonce, "TSXCHECK", nullptr, 0, nullptr, check.tag);
    return check;
}

}  // namespace package
