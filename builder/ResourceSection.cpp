/*
 * Builds a new image from the old one's headers and section data, then patches the header fields
 * that depend on the resources. ReplaceResources first picks a place: over the old section, over
 * it with the base relocations moved behind, or in an added section. That choice fixes the section
 * header, rva and file offset, and the rva must be known before WriteResourceTree runs. Offsets
 * taken from the original layout stay valid in the copy because nothing ahead of the resource data
 * moves.
 */
#include "builder/ResourceSection.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kInitializedReadableData = 0x40000040;

uint64_t Align(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

uint64_t EndOfImage(const PeLayout& pe) {
    uint64_t end = pe.sizeOfHeaders;
    for (const PeSection& s : pe.sections)
        end = std::max<uint64_t>(end, static_cast<uint64_t>(s.virtualAddress) + std::max(s.virtualSize, s.rawSize));
    return end;
}

}  // namespace

std::string ReplaceResources(const std::string& image, const ResourceTree& tree) {
    const PeLayout pe = ReadPeLayout(image);
    std::string out = image.substr(0, pe.endOfSections);
    // Whatever lay behind the sections was cut off above, so an entry left as it was would point
    // past the end or into new data.
    Put32(out, pe.certificates.entryOffset, 0);
    Put32(out, pe.certificates.entryOffset + 4, 0);

    const PeSection* old = pe.resources.address ? pe.SectionAt(pe.resources.address) : nullptr;
    const bool lastInFile = old && old->rawOffset + static_cast<uint64_t>(old->rawSize) == pe.endOfSections;
    const bool lastInMemory = old && Align(static_cast<uint64_t>(old->virtualAddress) + std::max(old->virtualSize, old->rawSize),
                                           pe.sectionAlignment) == Align(EndOfImage(pe), pe.sectionAlignment);
    // The linker puts the base relocations after the resources. Nothing but their directory
    // entry points at them, so they can move up to make room for a larger resource section.
    const PeSection* relocation = nullptr;
    // The file is cut at the old resources' offset below, so the move needs the relocations to be
    // the one section above them in memory, directly behind them in the file and last there.
    // Otherwise another section's data would be lost.
    if (old && !lastInFile && pe.resources.address == old->virtualAddress) {
        std::vector<const PeSection*> after;
        for (const PeSection& s : pe.sections)
            if (s.virtualAddress > old->virtualAddress) after.push_back(&s);
        if (after.size() == 1 && after[0]->virtualAddress == pe.relocations.address && pe.relocations.address &&
            after[0]->rawOffset + static_cast<uint64_t>(after[0]->rawSize) == pe.endOfSections &&
            old->rawOffset + static_cast<uint64_t>(old->rawSize) == after[0]->rawOffset)
            relocation = after[0];
    }
    size_t header;
    uint32_t rva, rawOffset;
    if (old && (relocation || (lastInFile && lastInMemory)) && pe.resources.address == old->virtualAddress) {
        header = old->headerOffset;
        rva = old->virtualAddress;
        rawOffset = old->rawOffset;
    } else {
        header = pe.sectionTableOffset + 40 * pe.sections.size();
        // The new entry must fit between the section table and the first section data. With the
        // table at 0x188 and five sections it takes 0x250 to 0x277.
        uint64_t firstData = pe.sizeOfHeaders;
        for (const PeSection& s : pe.sections)
            if (s.rawSize) firstData = std::min<uint64_t>(firstData, s.rawOffset);
        if (header + 40 > firstData)
            throw EBuildError("the runtime's headers have no room for another section; its resources cannot be changed");
        std::string entry(40, '\0');
        entry.replace(0, 5, ".rsrc");
        Put32(entry, 36, kInitializedReadableData);
        out.replace(header, 40, entry);
        Put16(out, pe.sectionCountOffset, static_cast<uint16_t>(pe.sections.size() + 1));
        rva = static_cast<uint32_t>(Align(EndOfImage(pe), pe.sectionAlignment));
        rawOffset = static_cast<uint32_t>(Align(out.size(), pe.fileAlignment));
    }

    const std::string data = WriteResourceTree(tree, rva);
    const uint32_t rawSize = static_cast<uint32_t>(Align(data.size(), pe.fileAlignment));
    // In place, this cuts off the old resources and what follows them; for an added section it
    // pads the file up to the aligned offset.
    out.resize(rawOffset, '\0');
    out += data;
    out.resize(rawOffset + static_cast<size_t>(rawSize), '\0');
    Put32(out, header + 8, static_cast<uint32_t>(data.size()));
    Put32(out, header + 12, rva);
    Put32(out, header + 16, rawSize);
    Put32(out, header + 20, rawOffset);
    Put32(out, pe.resources.entryOffset, rva);
    Put32(out, pe.resources.entryOffset + 4, static_cast<uint32_t>(data.size()));
    uint64_t imageEnd = static_cast<uint64_t>(rva) + data.size();
    if (relocation) {
        // Read from the input, since out has already lost these bytes.
        const std::string relocations = image.substr(relocation->rawOffset, relocation->rawSize);
        const uint32_t relocationRva = static_cast<uint32_t>(Align(imageEnd, pe.sectionAlignment));
        const uint32_t relocationOffset = static_cast<uint32_t>(out.size());
        out += relocations;
        Put32(out, relocation->headerOffset + 12, relocationRva);
        Put32(out, relocation->headerOffset + 20, relocationOffset);
        // The blocks name the pages they patch, not their own place, so they move unchanged and
        // the directory's size stays.
        Put32(out, pe.relocations.entryOffset, relocationRva);
        imageEnd = static_cast<uint64_t>(relocationRva) + std::max(relocation->virtualSize, relocation->rawSize);
    }
    // Resources at 0x5000 with 0x1234 bytes end at 0x6234, which gives 0x7000 for an alignment of
    // 0x1000.
    Put32(out, pe.sizeOfImageOffset, static_cast<uint32_t>(Align(imageEnd, pe.sectionAlignment)));
    // The loader looks at the checksum of drivers only; a stale one would mislead any tool that looks.
    Put32(out, pe.checksumOffset, 0);
    return out;
}
