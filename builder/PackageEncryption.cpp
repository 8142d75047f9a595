/*
 * Hands out encryption keys by index and seals archive members with them. KeyOf comes first: the
 * index it returns is what Protect records in section_ and what Archive uses to pick the cipher,
 * so keys_, section_.keys and the indexes in keyOfPassword_ must stay in step. Key derivation is
 * given section_, which is why the salt and iteration count are set in the constructor, before any
 * password arrives.
 */
#include "builder/PackageEncryption.h"

#include <climits>

#include "builder/BuildError.h"
#include "crypto/ChunkWriter.h"

TPackageEncryption::TPackageEncryption(uint32_t iterations, uint32_t chunkSize) {
    section_.iterations = iterations;
    section_.chunkSize = chunkSize;
    section_.salt.assign(package::kSaltSize, '\0');
    crypto::RandomBytes(section_.salt.data(), section_.salt.size());
}

TPackageEncryption::~TPackageEncryption() {
    for (auto& [password, key] : keyOfPassword_) {
        std::string& secret = const_cast<std::string&>(password);
        crypto::Wipe(secret.data(), secret.size());
    }
}

uint16_t TPackageEncryption::KeyOf(const std::string& password) {
    if (auto known = keyOfPassword_.find(password); known != keyOfPassword_.end()) return known->second;
    // kNoKey itself is never handed out: the last index given is kNoKey - 1, and the next new
    // password is refused, while known ones still get their key.
    if (keys_.size() >= package::kNoKey) throw EBuildError("too many distinct passwords for one package");
    keys_.push_back(std::make_unique<crypto::TAesGcm>(package::DeriveKey(password, section_)));
    section_.keys.push_back(package::MakeKeyCheck(*keys_.back()));
    const auto key = static_cast<uint16_t>(keys_.size() - 1);
    keyOfPassword_.emplace(password, key);
    return key;
}

void TPackageEncryption::Protect(const std::string& sectionName, uint16_t key, bool ownPassword) {
    section_.files.push_back({sectionName, key, ownPassword});
}

std::string TPackageEncryption::Archive(const ArchiveMemberSource& source, const std::string& sectionName,
                                        uint16_t key) const {
    ArchiveWriter writer;
    // A reference into the writer, so the changes below end up in writer.Bytes().
    EncodedMember& member = writer.Add(source);
    const chunks::TChunkBinding binding{sectionName, member.header.method, member.header.expandedSize};
    member.stored = chunks::SealChunks(*keys_.at(key), binding, member.stored, section_.chunkSize);
    // Tested after sealing because storedSize, a signed 32-bit field, must hold the sealed length.
    if (member.stored.size() > INT32_MAX) throw EBuildError("the file '" + sectionName + "' is too large to encrypt");
    member.header.storedSize = static_cast<int32_t>(member.stored.size());
    // The byte sum of the plain bytes would tell whether a guessed content is right; the tags
    // check the data instead.
    member.header.checksum = 0;
    member.header.lockWord = chunks::kEncryptedLockWord;
    return writer.Bytes();
}
