// What a package is, read from its sections in one go, before any window exists: its sections
// and their names, its encoding, its settings, its passwords and protected files, its keys, the
// installer's settings and licence, its document and icon, and the damage that stopped the
// reading, if any. The main window shows it, the silent run and the builder's checks read it,
// and the extraction run is told of it; none of them reads a control section of its own.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/Codec.h"
#include "package/InstallSettings.h"
#include "package/KeyRing.h"
#include "package/PackageSettings.h"
#include "package/TextEncodingMark.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"

namespace package {

// The sections of a package's image as loading reads them.
class TSectionSource {
public:
    virtual ~TSectionSource() = default;
    // Empty when every digest the builder recorded matches (or there are none); otherwise the
    // one message a damaged package shows its user.
    virtual std::string Damage() = 0;
    // Whether the image is one the builder branded.
    virtual bool Branded() = 0;
    // The sections' names in file order, as the image gives them now.
    virtual std::vector<std::string> Names() = 0;
    // The data of the first section with exactly this name; empty when there is none.
    virtual std::string_view Data(std::string_view name) = 0;
    // From now on the names are the ones the program takes in `encoding` (a marked package's
    // real names, a plain package's converted from its code page).
    virtual void TakeNames(text::Encoding encoding) = 0;
    // The names that cannot be represented, once TakeNames has been called.
    virtual std::vector<std::string> UnreadableNames() = 0;
};

// Where loading stopped short.
enum class TLoadFailure {
    None,
    Unreadable,      // the image itself could not be read: `ErrorText` says why
    DamagedImage,    // the digests do not match: nothing was read
    DamagedMark,     // the encoding mark holds other data: no name can be trusted, nothing was read
    DamagedSection,  // a control section does not read: what came before it was read
};

// A control section that does not read, and the message of what reading raised.
struct TSectionDamage {
    std::string section;
    std::string error;
};

// One line of the package settings as read (PackageSettings.h), to be applied in order.
struct TSettingsLine {
    int field = 0;  // index into kSettingsFields
    std::string text;
    int32_t number = 0;
};

// A package file packed in a block (archive/BlockReader.h): the block's section and the member
// that holds it.
struct TBlockFile {
    std::string Name;  // as the program takes it
    std::string Block;
    size_t Member = 0;
    int32_t ExpandedSize = 0;
};

struct TLoadedPackage {
    TLoadFailure Failure = TLoadFailure::None;
    std::string DamageText;       // DamagedImage: the message to show
    std::string DamagedSection;   // DamagedSection: the section that does not read
    std::string ErrorText;        // Unreadable, DamagedSection: the message of what reading raised
    bool Branded = true;          // false: not made by the builder (loading went on regardless)

    text::Encoding Encoding = text::Encoding::Ansi;
    TStoredCheck StoredCheck = TStoredCheck::WhenGiven;
    // Every section, in image order, named as the program takes them; the files of a block
    // stand in its place, in their order in it.
    std::vector<std::string> Sections;
    std::vector<std::string> Walked;           // those left once the mark and the control sections read are taken out
    std::vector<TBlockFile> BlockFiles;       // the files of blocks
    std::vector<int32_t> WalkedBlockFiles;    // for each of Walked, its index in BlockFiles; -1: a section
    std::vector<std::string> UnreadableNames;  // names that cannot be represented: never written
    bool ReadControlSections = false;          // whether any control section was read

    bool HasDocument = false;  // DOCUMENT.PAK
    std::string Document;
    bool HasIcon = false;  // ICON.PAK
    std::string Icon;
    std::string PackagePassword;  // PASSWORD.PAK; empty: none
    TStringList ProtectedFiles;
    TStringList FilePasswords;
#ifndef TS_MEASURE_WITHOUT_ENCRYPTION
    std::unique_ptr<TKeyRing> Keys;  // CIPHER.PAK; null: not encrypted
#else
    // Never set, and no ring's destruction in the program.
    struct TNoRing {
        void operator()(TKeyRing*) const {}
    };
    std::unique_ptr<TKeyRing, TNoRing> Keys;
#endif
    // INFO.PAK, line by line, and where a record ends (RecordDone) after each 17th line.
    std::vector<TSettingsLine> Settings;
    TInstallSettings Install;  // INSTALL.PAK
    bool HasLicence = false;   // LICENCE.PAK
    std::string Licence;       // an RTF document, or a text in the package's encoding
    bool LicenceRtf = false;

    // Whether a run may extract from it: it read whole.
    bool Extractable() const { return Failure == TLoadFailure::None; }
};

// Reads the package: the digests, the branding, the encoding mark, then DOCUMENT.PAK, ICON.PAK,
// PASSWORD.PAK, CIPHER.PAK, INFO.PAK, INSTALL.PAK and LICENCE.PAK in this order, the first that
// does not read ending the reading. `events` hears of the control members' expansion;
// `unbranded` is called for an image the builder did not brand, before any section is read, so
// that the user is told before a package that may be anything is looked into.
// A run stops at the first damage: whatever was not read (the passwords above all) must not be
// skipped. The builder's check reads on, to report every problem of the package: given
// `readOn`, loading goes past a damaged image, a damaged mark (as a plain package's names) and
// every control section that does not read, each of which it appends to `readOn`; the value's
// Failure is the first damage met.
TLoadedPackage LoadPackage(TSectionSource& source, const TCodecEvents& events = {},
                           const std::function<void()>& unbranded = {}, std::vector<TSectionDamage>* readOn = nullptr);

// Applies the settings lines to `target` in the order they were read, a RecordDone after each
// whole record.
void ApplySettings(const std::vector<TSettingsLine>& lines, TPackageSettingsTarget& target);

// The message an error box shows for `error`: our own exceptions' message, or what() of others.
std::string MessageOf(const std::exception& error);

// The message of a package whose section `section` does not read.
std::string DamagedSectionText(const std::string& section);

}  // namespace package
