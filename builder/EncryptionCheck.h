// What `trovesmith verify` checks of an encrypted package (CIPHER.PAK): without passwords its
// structure (the section reads, names files the package holds, each with a key it has, keeps no
// password beside it, and every encrypted member has the size of a run of chunks); with
// passwords also the contents: each password derived once, every key opened by one of them, and
// every encrypted file decrypted, authenticated and expanded as the runtime would.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "package/CipherSection.h"
#include "package/PackageLoading.h"
#include "payload/ExeMod.h"

struct TEncryptionSummary {
    size_t files = 0;      // encrypted files the package lists
    size_t decrypted = 0;  // of them, decrypted and found whole
};

// The package's CIPHER.PAK, when it has one that reads.
std::optional<package::TCipherSection> ReadCipherSection(const TSectionImage& image);

// Whether the member of the section `name`, whose data are `archive`, is encrypted: `cipher`
// lists it, or its archive says so. Such a member is checked here, not by expanding it.
bool IsEncryptedSection(const package::TCipherSection* cipher, const std::string& name, std::string_view archive);

// Appends a line for each problem; nothing for a package without CIPHER.PAK and without any
// encrypted member. `loaded`: the package as loading read it on past damage (its sections,
// CIPHER.PAK and key ring), with `damage` the control sections that did not read; the keys the
// passwords open stay unlocked in its ring. `passwords`: the lines of a passwords file, or none.
TEncryptionSummary CheckEncryption(const TSectionImage& image, package::TLoadedPackage& loaded,
                                   const std::vector<package::TSectionDamage>& damage,
                                   const std::vector<std::string>* passwords, std::vector<std::string>& problems);
