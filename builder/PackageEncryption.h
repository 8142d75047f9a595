// The encryption of a package being built: one key a distinct password, each derived once
// from a random salt of the package's own, with its check; every protected file's archive
// with its data sealed under its key; and the CIPHER.PAK that says all this to a reader.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "builder/ArchiveWriter.h"
#include "crypto/ChunkFormat.h"
#include "package/CipherSection.h"

class TPackageEncryption {
public:
    explicit TPackageEncryption(uint32_t iterations, uint32_t chunkSize = chunks::kDefaultChunkSize);
    ~TPackageEncryption();
    TPackageEncryption(const TPackageEncryption&) = delete;
    TPackageEncryption& operator=(const TPackageEncryption&) = delete;

    // The key of a password, derived the first time it is asked for.
    uint16_t KeyOf(const std::string& password);
    void SetPackageKey(uint16_t key) { section_.packageKey = key; }

    // Lists the file of the section `sectionName` (its name as the package names it) as
    // encrypted under `key`; `ownPassword`: its password is its own, not the package's.
    void Protect(const std::string& sectionName, uint16_t key, bool ownPassword);
    // The one-member archive of that file, compressed as its method says and then sealed.
    std::string Archive(const ArchiveMemberSource& source, const std::string& sectionName, uint16_t key) const;

    // The data of CIPHER.PAK.
    std::string SectionData() const { return package::EncodeCipherSection(section_); }

private:
    package::TCipherSection section_;
    std::map<std::string, uint16_t> keyOfPassword_;
    std::vector<std::unique_ptr<crypto::TAesGcm>> keys_;
};
