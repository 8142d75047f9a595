#include "package/PackageLoading.h"

#include <algorithm>
#include <utility>

#include "archive/BlockReader.h"
#include "package/CipherSection.h"
#include "package/ControlMember.h"
#include "package/ControlSections.h"
#include "package/PackageText.h"
#include "package/PasswordFile.h"
#include "package/TextReader.h"
#include "platform/Exceptions.h"

namespace package {

namespace {

class TLoading {
public:
    TLoading(TSectionSource& source, const TCodecEvents& events, const std::function<void()>& unbranded,
             std::vector<TSectionDamage>* readOn, TLoadedPackage& loaded)
        : source_(source), events_(events), unbranded_(unbranded), readOn_(readOn), loaded_(loaded) {}

    void Run() {
        if (std::string damage = source_.Damage(); !damage.empty()) {
            loaded_.Failure = TLoadFailure::DamagedImage;
            loaded_.DamageText = std::move(damage);
            if (!readOn_) return;
        }
        loaded_.Branded = source_.Branded();
        if (!loaded_.Branded && unbranded_) unbranded_();
        if (!ReadMark()) return;
        ReadControlSections();
        if (loaded_.Failure == TLoadFailure::None) ReadBlocks();
    }

private:
    // The encoding comes before any name or text of the package is taken. The mark is no file
    // of the package: it leaves the list the run walks.
    bool ReadMark() {
        const TTextEncodingMark mark = ReadTextEncodingMark(source_.Names(), source_.Data(kTextEncodingSection));
        if (mark == TTextEncodingMark::Damaged) {
            if (loaded_.Failure == TLoadFailure::None) {  // read on past a damaged image: that came first
                loaded_.Failure = TLoadFailure::DamagedMark;
                loaded_.DamagedSection = kTextEncodingSection;
            }
            if (!readOn_) return false;
        }
        loaded_.Encoding = mark == TTextEncodingMark::Utf8 ? text::Encoding::Utf8 : text::Encoding::Ansi;
        // A control section whose stored data do not match their checksum fails closed, below.
        loaded_.StoredCheck = mark == TTextEncodingMark::Utf8 ? TStoredCheck::Always : TStoredCheck::WhenGiven;
        source_.TakeNames(loaded_.Encoding);
        loaded_.Sections = source_.Names();
        loaded_.UnreadableNames = source_.UnreadableNames();
        for (const std::string& name : loaded_.Sections)
            if (name != kTextEncodingSection) loaded_.Walked.push_back(name);
        return true;
    }

    void ReadControlSections() {
        const char* const order[] = {kDocumentSection, kIconSection, kPasswordSection, kCipherSection,
                                     kInfoSection,     kInstallSection, kLicenceSection};
        for (const char* name : order) {
            // Found as a string list finds it: ASCII letters in any case.
            const auto walked = std::find_if(loaded_.Walked.begin(), loaded_.Walked.end(),
                                             [name](const std::string& walkedName) { return SameText(walkedName, name); });
            if (walked == loaded_.Walked.end()) continue;
            loaded_.Walked.erase(walked);
            loaded_.ReadControlSections = true;
            try {
                ReadControlSection(name, std::string(source_.Data(name)));
            } catch (const std::exception& error) {
                // Whatever was not read (the passwords above all) must not be skipped by a run:
                // a package that cannot be read whole extracts nothing.
                if (loaded_.Failure == TLoadFailure::None) {  // the first damage met is the package's
                    loaded_.Failure = TLoadFailure::DamagedSection;
                    loaded_.DamagedSection = name;
                    loaded_.ErrorText = MessageOf(error);
                }
                if (!readOn_) return;
                readOn_->push_back({name, MessageOf(error)});
            }
        }
    }

    // The files of each block take its place in the sections and in the walk, which notes where
    // each is among BlockFiles.
    void ReadBlocks() {
        struct TBlock {
            std::string name;
            size_t first;  // its first file in BlockFiles
            size_t count;
        };
        std::vector<TBlock> blocks;  // a package holds a few blocks of many files
        auto blockOf = [&](const std::string& name) -> const TBlock* {
            if (!IsBlockSectionName(name)) return nullptr;
            for (const TBlock& block : blocks)
                if (block.name == name) return block.count ? &block : nullptr;
            const size_t first = loaded_.BlockFiles.size();
            ReadBlockFiles(name);
            blocks.push_back({name, first, loaded_.BlockFiles.size() - first});
            return blocks.back().count ? &blocks.back() : nullptr;
        };
        std::vector<std::string> sections;
        for (std::string& name : loaded_.Sections) {
            if (const TBlock* block = blockOf(name))
                for (size_t i = 0; i < block->count; ++i) sections.push_back(loaded_.BlockFiles[block->first + i].Name);
            else
                sections.push_back(std::move(name));
        }
        loaded_.Sections = std::move(sections);
        std::vector<std::string> walked;
        for (std::string& name : loaded_.Walked) {
            if (const TBlock* block = blockOf(name)) {
                for (size_t i = 0; i < block->count; ++i) {
                    walked.push_back(loaded_.BlockFiles[block->first + i].Name);
                    loaded_.WalkedBlockFiles.push_back(static_cast<int32_t>(block->first + i));
                }
            } else {
                walked.push_back(std::move(name));
                loaded_.WalkedBlockFiles.push_back(-1);
            }
        }
        loaded_.Walked = std::move(walked);
    }

    // A block's files, added to BlockFiles; none for a section that holds no block.
    void ReadBlockFiles(const std::string& block) {
        TViewStream stream(source_.Data(block));
        TArchiveReader reader(stream);
        if (!reader.Head().MagicMatches || !IsBlockArchive(reader.Head().CompressId)) return;
        const std::vector<TArchiveMember> members = reader.List();
        for (size_t i = 0; i < members.size(); ++i) {
            std::optional<std::string> name = NameFromPackage(members[i].Name, loaded_.Encoding);
            if (!name) {
                name = TextFromPackage(members[i].Name, loaded_.Encoding);
                loaded_.UnreadableNames.push_back(*name);
            }
            loaded_.BlockFiles.push_back({std::move(*name), block, i, members[i].ExpandedSize});
        }
    }

    std::string Expand(const std::string& archiveBytes) {
        return ExpandControlMember(archiveBytes, codecState_, events_, loaded_.StoredCheck);
    }

    void ReadControlSection(std::string_view section, std::string archiveBytes) {
        if (section == kDocumentSection) {
            loaded_.Document = Expand(archiveBytes);
            loaded_.HasDocument = true;
        } else if (section == kIconSection) {
            loaded_.Icon = Expand(archiveBytes);
            loaded_.HasIcon = true;
        } else if (section == kCipherSection) {
#ifndef TS_MEASURE_WITHOUT_ENCRYPTION
            // Bytes, no archive: what turns the passwords into the keys of the encrypted files.
            loaded_.Keys = std::make_unique<TKeyRing>(std::move(archiveBytes));
#else
            throw ECipherSectionError("");
#endif
        } else if (section == kPasswordSection) {
            TTextReader reader(Expand(archiveBytes));
            ReadPasswordFile(reader, loaded_.PackagePassword, loaded_.ProtectedFiles, loaded_.FilePasswords,
                             loaded_.Encoding);
        } else if (section == kInstallSection) {
            loaded_.Install = ReadInstallSettings(Expand(archiveBytes));
        } else if (section == kLicenceSection) {
            loaded_.Licence = Expand(archiveBytes);
            loaded_.LicenceRtf = loaded_.Licence.rfind("{\\rtf", 0) == 0;
            loaded_.HasLicence = true;
        } else {
            ReadSettings(Expand(archiveBytes));
        }
    }

    // Records while the text is not at its end; a line that does not read keeps those before it.
    void ReadSettings(const std::string& text) {
        TTextReader reader(text);
        while (!reader.Eof()) {
            for (int field = 0; field < kSettingsLineCount; ++field) {
                TSettingsLine line;
                line.field = field;
                ReadSettingsLine(reader, kSettingsFields[field], line.text, line.number);
                if (kSettingsFields[field].kind == TSettingKind::Text)
                    line.text = TextFromPackage(line.text, loaded_.Encoding);
                loaded_.Settings.push_back(std::move(line));
            }
        }
    }

    TSectionSource& source_;
    const TCodecEvents& events_;
    const std::function<void()>& unbranded_;
    std::vector<TSectionDamage>* const readOn_;  // null: stop at the first damage
    TLoadedPackage& loaded_;
    TCodecState codecState_;  // one for all control members
};

}  // namespace

std::string MessageOf(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    return own ? own->Message() : error.what();
}

TLoadedPackage LoadPackage(TSectionSource& source, const TCodecEvents& events, const std::function<void()>& unbranded,
                           std::vector<TSectionDamage>* readOn) {
    TLoadedPackage loaded;
    TLoading(source, events, unbranded, readOn, loaded).Run();
    return loaded;
}

void ApplySettings(const std::vector<TSettingsLine>& lines, TPackageSettingsTarget& target) {
    for (const TSettingsLine& line : lines) {
        kSettingsFields[line.field].apply(target, line.text, line.number);
        if (line.field == kSettingsLineCount - 1) target.RecordDone();
    }
}

std::string DamagedSectionText(const std::string& section) {
    return "This package is damaged: its " + section + " section cannot be read. Nothing can be extracted from it.";
}

}  // namespace package
