/*
 * Checks an encrypted package in passes that append readable lines to one problem list.
 * CheckEncryption looks at the cipher section itself, compares its file list with the encryption
 * marks in the archives, tries the passwords on the key ring, and last walks the listed files one
 * by one. The passwords must come before that walk, since a file is decrypted just when the ring
 * already holds its key. The other two functions serve callers that need the decoded section or
 * must know whether a section is encrypted.
 */
#include "builder/EncryptionCheck.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <map>
#include <set>

#include "archive/ArchiveReader.h"
#include "builder/PrintableText.h"
#include "crypto/ChunkFormat.h"
#include "crypto/SealedStage.h"
#include "package/CipherSection.h"
#include "package/ControlSections.h"
#include "package/KeyRing.h"
#include "paths/Dirs.h"
#include "platform/Stream.h"

namespace {

// The first member of a section's archive, as the reader lists it.
std::optional<TArchiveMember> FirstMember(std::string_view archive) {
    TViewStream stream(archive);
    std::vector<TArchiveMember> members = TArchiveReader(stream).List();
    if (members.empty()) return std::nullopt;
    return members.front();
}

std::string Where(int32_t n, const std::string& name) {
    return "section " + std::to_string(n) + " \"" + PrintableText(name) + "\": ";
}

// Each section's number by its name (the first of a name, as lookups find it).
std::map<std::string, int32_t> SectionNumbers(const std::vector<std::string>& names) {
    std::map<std::string, int32_t> numbers;
    // emplace leaves an existing entry alone, so a repeated name keeps its first number: "a", "b",
    // "a" gives a = 1 and b = 2. Numbers start at 1, which frees 0 to mean that no section has the
    // name.
    for (size_t n = 0; n < names.size(); ++n) numbers.emplace(names[n], static_cast<int32_t>(n + 1));
    return numbers;
}

}  // namespace

// A missing section and one that does not decode give the same empty result; a caller that needs
// the reason finds it in the damage list CheckEncryption reports from. Exceptions of other types
// pass through.
std::optional<package::TCipherSection> ReadCipherSection(const TSectionImage& image) {
    const std::string_view data = image.SectionData(package::kCipherSection);
    if (data.empty()) return std::nullopt;
    try {
        return package::DecodeCipherSection(data);
    } catch (const package::ECipherSectionError&) {
        return std::nullopt;
    }
}

bool IsEncryptedSection(const package::TCipherSection* cipher, const std::string& name, std::string_view archive) {
    // The list decides first, so a listed file counts as encrypted even when its archive does not
    // say so, and its archive is not opened here.
    if (cipher && cipher->Find(name)) return true;
    const std::optional<TArchiveMember> member = FirstMember(archive);
    return member && member->Sealed;
}

TEncryptionSummary CheckEncryption(const TSectionImage& image, package::TLoadedPackage& loaded,
                                   const std::vector<package::TSectionDamage>& damage,
                                   const std::vector<std::string>* passwords, std::vector<std::string>& problems) {
    TEncryptionSummary summary;
    const std::map<std::string, int32_t> numbers = SectionNumbers(loaded.Sections);
    const auto NumberOf = [&numbers](const std::string& name) {
        const auto found = numbers.find(name);
        return found == numbers.end() ? 0 : found->second;
    };
    const int32_t cipherNumber = NumberOf(package::kCipherSection);
    std::optional<package::TCipherSection> decoded;
    // The pointer taken below, and the string views in the sets further down, point into
    // `decoded`, so it has to live until the function returns. Without a key ring the pointer
    // stays null, and the checks of keys and contents are skipped.
    if (loaded.Keys) decoded = package::DecodeCipherSection(loaded.Keys->Cipher().Data());
    const package::TCipherSection* cipher = decoded ? &*decoded : nullptr;
    if (cipherNumber > 0) {
        const std::string where = Where(cipherNumber, package::kCipherSection);
        // The damage found in loading is repeated here with the section's number, because a
        // section that did not read leaves nothing else to examine.
        for (const package::TSectionDamage& unread : damage)
            if (unread.section == package::kCipherSection)
                problems.push_back(where + "damaged: " + unread.error + "; the runtime extracts nothing from the package");
        if (cipher && cipher->iterations < package::kLeastIterations)
            problems.push_back(where + "derives keys with " + std::to_string(cipher->iterations) +
                               " iterations, fewer than the " + std::to_string(package::kLeastIterations) +
                               " that make guessing a password slow");
        if (NumberOf(package::kPasswordSection) > 0)
            problems.push_back(where + "the package also holds " + package::kPasswordSection +
                               ", whose passwords anyone can read back; an encrypted package keeps none");
    }

    // Members that say they are encrypted must be listed, and listed files must be there.
    std::set<std::string_view> listed;
    if (cipher)
        for (const package::TEncryptedFile& file : cipher->files) listed.insert(file.section);
    // This pass goes over the package's sections and not the cipher list: an encrypted member that
    // the list leaves out can be found in no other way. It runs without a decoded list too, and
    // then reports every marked member.
    for (int32_t n = 1; n <= static_cast<int32_t>(loaded.Sections.size()); ++n) {
        const std::string& name = loaded.Sections[n - 1];
        const std::optional<TArchiveMember> member = FirstMember(image.SectionData(name));
        const bool marked = member && member->Sealed;
        if (marked && !listed.count(name))
            problems.push_back(Where(n, name) + "is encrypted, but no " + package::kCipherSection +
                               " lists it: the runtime cannot open it");
    }
    // Past this line `cipher` is set, which happens just when `loaded.Keys` is, so the ring below
    // is taken without a test of its own.
    if (!cipher) return summary;

    package::TKeyRing& ring = *loaded.Keys;
    // Groups the files by key in list order, so one missing password gives one line, naming the
    // first file and counting the others: three files under a key read as the first "and 2 more
    // files".
    std::map<uint16_t, std::vector<std::string>> filesOfKey;
    for (const package::TEncryptedFile& file : cipher->files) filesOfKey[file.key].push_back(file.section);
    if (passwords) {
        for (uint16_t key = 0; key < cipher->keys.size(); ++key) {
            bool opened = false;
            // Once a line has opened the key, the short circuit spares the remaining Unlock calls.
            // Two keys and three lines cost at most six calls.
            for (const std::string& password : *passwords) opened = opened || ring.Unlock(key, password);
            // A key that no file uses is passed over here, since the message needs a file to name;
            // the package key in that position is reported after the loop.
            if (opened || !filesOfKey.count(key)) continue;
            const std::string role = key == cipher->packageKey ? "the package password" : "the password";
            problems.push_back("no line of the passwords file is " + role + " of \"" +
                               PrintableText(filesOfKey[key].front()) + "\"" +
                               (filesOfKey[key].size() > 1
                                    ? " and " + std::to_string(filesOfKey[key].size() - 1) + " more files"
                                    : std::string()));
        }
        if (cipher->packageKey != package::kNoKey && !ring.Key(cipher->packageKey) && !filesOfKey.count(cipher->packageKey))
            problems.push_back("no line of the passwords file is the package password");
    }

    std::set<std::string_view> seen;
    for (const package::TEncryptedFile& file : cipher->files) {
        // A repeated entry is reported and left out of the count, so `files` counts distinct
        // names.
        if (!seen.insert(file.section).second) {
            problems.push_back(std::string(package::kCipherSection) + ": lists \"" + PrintableText(file.section) +
                               "\" twice; the runtime takes the key of its first entry");
            continue;
        }
        // Counted before the tests below, so a file that fails one still shows as a difference
        // between `files` and `decrypted`.
        ++summary.files;
        const int32_t n = NumberOf(file.section);
        const std::string where = n > 0 ? Where(n, file.section) : std::string();
        // `where` is empty just when n is 0, and this branch leaves the loop body then, so the
        // later messages always have their section prefix.
        if (n == 0 || !ContainsRoot(file.section)) {
            problems.push_back(std::string(package::kCipherSection) + ": lists \"" + PrintableText(file.section) +
                               "\", which is no file of the package");
            continue;
        }
        if (!file.ownPassword && file.key != cipher->packageKey)
            problems.push_back(where + "its key is not the package password's, and no password is asked for it");
        const std::string_view data = image.SectionData(file.section);
        const std::optional<TArchiveMember> member = FirstMember(data);
        if (!member) continue;  // the section checks report it
        // A missing mark does not end the checks: checksum and size are still examined, and the
        // test before decryption stops the file.
        if (!member->Sealed) problems.push_back(where + "is listed as encrypted, but its member does not say so");
        if (member->Checksum != 0)
            problems.push_back(where + "its member keeps a checksum of its plain bytes, which tells whether a guess "
                                       "of the contents is right");
        // The stored range must end inside the section, and its length must be one that chunks of
        // the package's size can add up to. Both are checked without a key, so a cut file is found
        // even when no passwords are given.
        if (member->DataOffset + member->StoredSize > static_cast<int64_t>(data.size()) ||
            !chunks::TChunkLayout::Of(member->StoredSize, cipher->chunkSize)) {
            problems.push_back(where + "its encrypted data have no size a run of chunks has: cut short or grown");
            continue;
        }
        const crypto::TAesGcm* key = ring.Key(file.key);
        // With no opened key the structure is all that can be checked. The file then stays out of
        // `decrypted` without a problem line of its own, as the password pass has dealt with the
        // key.
        if (!key || !member->Sealed) continue;
        try {
            TViewStream archive(data);
            TArchiveReader reader(archive);
            reader.CheckHead();
            TCountingStream expanded;
            TCodecState state;
            TExpandOptions options;
            // The stage stands between the stored bytes and the expander: it gets the sealed
            // stream and hands back the one to expand. It holds references to the locals around
            // it, so it must not outlive this round of the loop.
            const TStageFunction stage([&](TStream& stored, const TArchiveMember& sealed) {
                return chunks::OpenSealedMember(stored, sealed, key, file.section, cipher->chunkSize);
            });
            options.Stage = &stage;
            reader.Expand(*member, expanded, state, options);
            // Catches data that expand without an error to the wrong length. Throwing inside the
            // try gives this case the same message form as a failure in the codec or the
            // decryption.
            if (expanded.count != member->ExpandedSize)
                throw EDamagedMember("it expands to " + std::to_string(expanded.count) + " bytes instead of " +
                                     std::to_string(member->ExpandedSize));
            ++summary.decrypted;
        } catch (const Exception& e) {
            // A failed file costs one line and the loop goes on, so a single run reports every
            // damaged file it reaches.
            problems.push_back(where + e.ClassName() + ": " + e.Message());
        }
    }
    return summary;
}
