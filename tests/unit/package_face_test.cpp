// The package program's own resources: written by our resource writer, read back by our
// reader (the Windows API and wrestool read them in the Wine suite tests/publisher).
#include <gtest/gtest.h>

#include "builder/ManifestLevel.h"
#include "builder/PeSignature.h"
#include "builder/PackageWriter.h"
#include "payload/ExeMod.h"
#include "tests/unit/MinimalProgram.h"

namespace {

// An icon file of n square pictures (bitmap headers and pixels of a given fill).
std::string IconFileOf(int n) {
    std::string file;
    // The six-byte icon directory header: reserved 0, type 1 for icons, then the picture count.
    for (int v : {0, 1, n}) Append16(file, static_cast<uint16_t>(v));
    std::vector<std::string> data;
    for (int i = 0; i < n; ++i) {
        std::string picture;
        Append32(picture, 40);
        // The 4-byte size field and 36 zeros make a 40-byte bitmap header. Both pixel count and
        // fill depend on i, so picture 0 is 104 bytes ending in 'a's and picture 1 is 168 bytes
        // ending in 'b's, and a mix-up of the two shows.
        picture += std::string(36, '\0') + std::string(64 * (i + 1), static_cast<char>('a' + i));
        data.push_back(picture);
    }
    // Pictures start right behind the directory: at 6 + 16 = 22 for one picture, at 38 for two.
    // The tests below that patch picture bytes at 22 rely on this.
    uint32_t offset = 6 + 16 * n;
    for (int i = 0; i < n; ++i) {
        file += static_cast<char>(16 * (i + 1));
        file += static_cast<char>(16 * (i + 1));
        // Colours 0, reserved 0, one plane and 32 bits per pixel, the last two as little-endian
        // words. The explicit length keeps the zero bytes that would otherwise end the literal.
        file += std::string("\0\0\1\0\x20\0", 6);
        Append32(file, static_cast<uint32_t>(data[i].size()));
        Append32(file, offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const std::string& d : data) file += d;
    return file;
}

// Returns the data under the first name and first language of a type. The EXPECTs report extra
// entries but do not stop, and at() throws if the type is absent. The result refers into the tree,
// so the tree must outlive it.
const ResourceData& Only(const ResourceTree& tree, uint16_t type) {
    const ResourceNames& names = tree.at(ResourceId::Number(type));
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->second.size(), 1u);
    return names.begin()->second.begin()->second;
}

// The strings of a version resource, as the version API would list them.
std::string VersionString(const std::string& resource, const std::string& key) {
    std::u16string wide = Utf16(key);
    std::string pattern;
    for (char16_t c : wide) Append16(pattern, static_cast<uint16_t>(c));
    // The terminating zero is part of the pattern, so a key that merely begins with the wanted one
    // does not match.
    Append16(pattern, 0);
    size_t at = resource.find(pattern);
    if (at == std::string::npos) return "<missing>";
    at += pattern.size();
    // Values in a version resource start on a 4-byte boundary counted from its beginning: an
    // offset of 94 moves up to 96, while 96 stays.
    at = (at + 3) / 4 * 4;
    std::string value;
    // Each UTF-16 unit is narrowed to one char, so U+00E9 comes back as the single byte E9. Only
    // units below 0x100 survive this, which is enough for the texts tested here.
    for (; Get16(resource, at) != 0; at += 2) value += static_cast<char>(Get16(resource, at));
    return value;
}

}  // namespace

TEST(ResourceWriter, ATreeReadsBackAsWrittenWhereverTheSectionGoes) {
    // The tree maps type, then name, then language to the data. Numbers and names are mixed on
    // both upper levels, because a resource directory keeps the two kinds apart.
    ResourceTree tree;
    tree[ResourceId::Number(kRtManifest)][ResourceId::Number(1)][kLanguageEnglishUs] = {"<assembly/>", 0};
    tree[ResourceId::Name("MAINICON")][ResourceId::Number(7)][0] = {"x", 1252};
    tree[ResourceId::Number(2)][ResourceId::Name("BANNER")][kLanguageEnglishUs] = {std::string(1000, 'b'), 0};
    tree[ResourceId::Number(2)][ResourceId::Name("ANOTHER")][0x0407] = {std::string(3, '\0'), 0};

    // No resources yet: a new section after the code.
    const std::string first = ReplaceResources(MinimalProgram(), tree);
    PeLayout layout = ReadPeLayout(first);
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[1].virtualAddress, 0x2000u);
    EXPECT_EQ(layout.resources.address, 0x2000u);
    // The section starts at 0x2000 and its little more than 1000 bytes fit in one 0x1000 page, so
    // the image ends at 0x3000.
    EXPECT_EQ(Get32(first, layout.sizeOfImageOffset), 0x3000u);
    EXPECT_EQ(ReadResourceTree(first, layout).size(), 3u);
    const ResourceTree back = ReadResourceTree(first, layout);
    // BANNER was put in before ANOTHER, so finding ANOTHER first shows that the order comes from
    // sorting and not from insertion.
    EXPECT_EQ(back.at(ResourceId::Number(2)).begin()->first.name, u"ANOTHER") << "names in directory order";
    EXPECT_EQ(back.at(ResourceId::Number(2)).at(ResourceId::Name("BANNER")).at(kLanguageEnglishUs).bytes, std::string(1000, 'b'));
    EXPECT_EQ(back.at(ResourceId::Name("MAINICON")).at(ResourceId::Number(7)).at(0).codePage, 1252u);

    // The resource section is now the last: rewritten in place, however much it grows.
    tree[ResourceId::Number(2)][ResourceId::Name("BANNER")][kLanguageEnglishUs].bytes = std::string(9000, 'B');
    const std::string second = ReplaceResources(first, tree);
    layout = ReadPeLayout(second);
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[1].rawOffset, ReadPeLayout(first).sections[1].rawOffset);
    EXPECT_EQ(layout.sections[1].rawSize % 0x200, 0u);
    // 9000 bytes are 0x2328, which with the directories takes three pages: 0x2000 + 0x3000. The
    // section's address stays and only the image size grows.
    EXPECT_EQ(Get32(second, layout.sizeOfImageOffset), 0x2000u + 0x3000u);
    EXPECT_EQ(ReadResourceTree(second, layout).at(ResourceId::Number(2)).at(ResourceId::Name("BANNER")).at(kLanguageEnglishUs).bytes,
              std::string(9000, 'B'));
    // Nothing may remain behind the last section, neither old resource bytes nor extra padding.
    EXPECT_EQ(second.size(), layout.endOfSections);
}

// As the linker lays out the runtime: the base relocations after the resources. They move up
// behind the grown resources instead of leaving the old resources behind as dead weight.
TEST(ResourceWriter, RelocationsAfterTheResourcesMoveUp) {
    ResourceTree tree;
    // Small enough for one page, so the section occupies 0x2000 up to 0x3000, which is where the
    // relocation section is then placed by hand.
    tree[ResourceId::Number(10)][ResourceId::Number(1)][0].bytes = "small";
    std::string image = ReplaceResources(MinimalProgram(), tree);
    PeLayout layout = ReadPeLayout(image);
    // One relocation block: page 0x1000, block length 12, the entry 0xA008 (type 10, a 64-bit
    // address, at offset 8) and an empty entry as padding. Zeros fill it up to the file alignment
    // of 0x200.
    const std::string relocations = std::string("\0\x10\0\0\x0c\0\0\0\x08\xa0\0\0", 12) + std::string(0x200 - 12, '\0');
    // Section headers are 40 bytes each, so the third one begins 80 bytes into the table, after
    // the code and resource headers.
    const size_t header = layout.sectionTableOffset + 80;
    std::string entry(40, '\0');
    entry.replace(0, 6, ".reloc");
    // The header fields in turn: virtual size, virtual address, raw size, raw offset and flags.
    // The flags 0x42000040 mean initialised data, discardable and readable.
    Put32(entry, 8, 12);
    Put32(entry, 12, 0x3000);
    Put32(entry, 16, 0x200);
    // Taken before the relocations are appended, so it is the offset at which they will lie.
    // Overwriting the 40 header bytes below does not change the image's length.
    Put32(entry, 20, static_cast<uint32_t>(image.size()));
    Put32(entry, 36, 0x42000040);
    image.replace(header, 40, entry);
    // The header alone is not enough: the section count, the relocation directory entry and the
    // image size must agree with it, or the layout read from the image would contradict itself.
    Put16(image, layout.sectionCountOffset, 3);
    Put32(image, layout.relocations.entryOffset, 0x3000);
    Put32(image, layout.relocations.entryOffset + 4, 12);
    Put32(image, layout.sizeOfImageOffset, 0x4000);
    image += relocations;

    tree[ResourceId::Number(10)][ResourceId::Number(1)][0].bytes = std::string(9000, 'r');
    const std::string grown = ReplaceResources(image, tree);
    layout = ReadPeLayout(grown);
    ASSERT_EQ(layout.sections.size(), 3u);
    EXPECT_EQ(layout.sections[1].virtualAddress, 0x2000u);
    EXPECT_EQ(layout.resources.address, 0x2000u);
    EXPECT_EQ(layout.sections[2].name, ".reloc");
    // The grown resources need three pages from 0x2000, so the next free address is 0x5000. The
    // relocations take one more page, which puts the image's end at 0x6000.
    EXPECT_EQ(layout.sections[2].virtualAddress, 0x5000u);
    EXPECT_EQ(layout.relocations.address, 0x5000u);
    EXPECT_EQ(layout.relocations.size, 12u);
    // The block's contents must stay byte for byte: they describe the code page at 0x1000, which
    // has not moved. Only the header and the directory entry follow the new address.
    EXPECT_EQ(grown.substr(layout.FileOffset(0x5000), 0x200), relocations);
    EXPECT_EQ(Get32(grown, layout.sizeOfImageOffset), 0x6000u);
    EXPECT_EQ(grown.size(), layout.endOfSections);
    EXPECT_EQ(ReadResourceTree(grown, layout).at(ResourceId::Number(10)).at(ResourceId::Number(1)).at(0).bytes,
              std::string(9000, 'r'));
}

TEST(ResourceWriter, DamagedTreesAreRefused) {
    std::string image = MinimalRuntime();
    // Read once from the intact image and reused for both damaged trees. That works because the
    // patches overwrite bytes in place and shift nothing.
    const PeLayout layout = ReadPeLayout(image);
    const size_t root = layout.FileOffset(layout.resources.address);
    std::string pointsOutside = image;
    // The root directory header is 16 bytes, and the second half of its first entry is at 20. The
    // high bit marks a sub-directory, and the remaining bits give an offset of 0x7FFFFF00, far
    // beyond the section.
    Put32(pointsOutside, root + 20, 0x80000000u | 0x7FFFFF00u);  // first entry's sub-directory
    EXPECT_THROW(ReadResourceTree(pointsOutside, layout), ENotAProgram);
    std::string tooManyEntries = image;
    // The count of numbered entries is at offset 14. 65535 entries of 8 bytes each would need
    // 524280 bytes.
    Put16(tooManyEntries, root + 14, 0xFFFF);
    EXPECT_THROW(ReadResourceTree(tooManyEntries, layout), ENotAProgram);
    EXPECT_THROW(ReadPeLayout(image.substr(0, 0x100)), ENotAProgram);
    std::string headersPastTheirSize = image;
    // 0x80 is less than the headers themselves occupy, so a reader relying on this field would
    // look for the section table outside them.
    Put32(headersPastTheirSize, layout.optionalOffset + 60, 0x80);  // SizeOfHeaders
    EXPECT_THROW(ReadPeLayout(headersPastTheirSize), ENotAProgram);
    EXPECT_THROW(ReadPeLayout("MZ"), ENotAProgram);
}

TEST(PackageFace, IconVersionAndExecutionLevel) {
    RuntimeFace face;
    face.icon = ReadIconFile(IconFileOf(2));
    // The empty fourth text is the file description; the expectation further down shows what is
    // written for it. The last text holds an é as two UTF-8 bytes to exercise the conversion.
    face.version = {"Demo Product", "2.5.1", "Demo Company", "", "(c) 2026 Demo \xC3\xA9"};
    face.administrator = true;
    const std::string dressed = DressRuntime(MinimalRuntime(), face);
    const ResourceTree tree = ReadResourceTree(dressed, ReadPeLayout(dressed));

    // The runtime's group keeps its name and now lists the two new pictures; the old one is gone.
    const ResourceNames& groups = tree.at(ResourceId::Number(kRtGroupIcon));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.begin()->first.name, u"MAINICON");
    const std::string group = groups.begin()->second.at(kLanguageEnglishUs).bytes;
    // A group entry has 14 bytes where the icon file has 16, because it ends in a 2-byte picture
    // number instead of a 4-byte file offset.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(Get16(group, 4), 2);
    const ResourceNames& icons = tree.at(ResourceId::Number(kRtIcon));
    ASSERT_EQ(icons.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const size_t entry = 6 + 14 * i;
        EXPECT_EQ(static_cast<uint8_t>(group[entry]), 16 * (i + 1));
        // The picture is looked up by the number the group gives, so the test does not depend on
        // how pictures are numbered, only on the link being right.
        EXPECT_EQ(icons.at(ResourceId::Number(Get16(group, entry + 12))).at(kLanguageEnglishUs).bytes, face.icon[i].data);
        EXPECT_EQ(Get32(group, entry + 8), face.icon[i].data.size());
    }

    const std::string version = Only(tree, kRtVersion).bytes;
    EXPECT_EQ(Get16(version, 0), version.size());
    // Six bytes of lengths and type, then the 16 UTF-16 units of VS_VERSION_INFO with its zero
    // make 38, padded to 40. There the fixed part starts with its signature, and the file version
    // follows 8 bytes later.
    EXPECT_EQ(Get32(version, 40), 0xFEEF04BDu);
    // Each 32-bit value packs two version parts, the first in the high half: 2.5.1 becomes 2.5
    // here and 1.0 below, the missing fourth part counting as 0.
    EXPECT_EQ(Get32(version, 48), 0x00020005u) << "2.5";
    EXPECT_EQ(Get32(version, 52), 0x00010000u) << "1.0";
    EXPECT_EQ(VersionString(version, "ProductName"), "Demo Product");
    EXPECT_EQ(VersionString(version, "FileDescription"), "Demo Product") << "the product name stands in";
    EXPECT_EQ(VersionString(version, "CompanyName"), "Demo Company");
    EXPECT_EQ(VersionString(version, "ProductVersion"), "2.5.1");
    EXPECT_EQ(VersionString(version, "LegalCopyright"), "(c) 2026 Demo \xE9") << "UTF-8 in, UTF-16 out";

    const std::string manifest = Only(tree, kRtManifest).bytes;
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(kRuntimeIdentity), std::string::npos) << "the runtime's mark stays";
    // Setting both manifests to the same level must make them equal. A second level element, or
    // any other change to the text, would leave a difference.
    EXPECT_EQ(WithExecutionLevel(manifest, false), WithExecutionLevel(RuntimeManifest(), false)) << "replaced, not added";

    // The package written on it keeps the branded byte and reads its sections.
    PackageWriter package(dressed);
    package.AddSection("INFO.PAK", "info");
    EXPECT_EQ(package.Bytes()[2], '\0');
    EXPECT_EQ(TSectionImage(package.Bytes()).ReadSection("INFO.PAK"), "info");
    EXPECT_NO_THROW(CheckRuntime(dressed, "dressed.exe"));
}

TEST(PackageFace, DefaultFaceOnlySetsTheExecutionLevel) {
    const std::string dressed = DressRuntime(MinimalRuntime(), RuntimeFace{});
    const ResourceTree tree = ReadResourceTree(dressed, ReadPeLayout(dressed));
    // Empty version texts must not produce an empty version resource, and without a new icon the
    // runtime's own picture stays. The manifest's level is still written.
    EXPECT_EQ(tree.count(ResourceId::Number(kRtVersion)), 0u);
    EXPECT_EQ(tree.at(ResourceId::Number(kRtIcon)).size(), 1u);
    EXPECT_NE(Only(tree, kRtManifest).bytes.find("level=\"asInvoker\""), std::string::npos);
    // Stand-ins that are not programs pass unchanged, but cannot carry a face.
    EXPECT_EQ(DressRuntime("not a program", RuntimeFace{}), "not a program");
    RuntimeFace admin;
    admin.administrator = true;
    // A requested face must not be dropped silently, so the same bytes that pass with the default
    // face are an error once administrator rights are asked for.
    EXPECT_THROW(DressRuntime("not a program", admin), EBuildError);
}

TEST(PackageFace, IconFilesAreChecked) {
    const std::string good = IconFileOf(1);
    std::string png = good;
    // Overwrites the first 8 bytes of the picture with the PNG signature and keeps the length, so
    // the directory's size and offset remain valid.
    png.replace(22, 8, "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(ReadIconFile(png).size(), 1u);
    // The cuts follow the layout of a one-picture file of 6 + 16 + 104 = 126 bytes: 12 bytes end
    // inside the first directory entry, and 125 leave the picture one byte short. Messages count
    // pictures from 1.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "not an icon file (.ico): it does not start with an icon directory"},
        {std::string("\0\0\2\0\1\0", 6), "not an icon file (.ico): it does not start with an icon directory"},
        {std::string("\0\0\1\0\0\0", 6), "the icon file holds no picture"},
        {good.substr(0, 12), "the icon file ends inside its directory"},
        {good.substr(0, good.size() - 1), "picture 1 of the icon file lies outside the file"},
        {good.substr(0, 22) + "GIF89a" + good.substr(28), "picture 1 of the icon file is neither a bitmap nor a PNG"},
    };
    for (const auto& c : cases) {
        try {
            ReadIconFile(c.bytes);
            ADD_FAILURE() << c.message;
        } catch (const EIconFile& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A marker word the face would bring into the program is refused, and the message names what
// holds it: the icon file (its pictures or its directory, whose width, height, colours and
// reserved byte may spell one) or the version text whose UTF-16 spells one.
TEST(PackageFace, AMarkerWordIsTracedToWhatHoldsIt) {
    const std::string good = IconFileOf(1);
    std::string entry = good;
    // The first directory entry starts at offset 6. These four bytes are carried into the group
    // resource, so they spell the word there although the picture is unchanged.
    entry.replace(6, 4, "SO!#");  // width, height, colours, reserved
    const struct {
        const char* what;
        std::string icon;     // "": none
        std::string product;  // the product name, UTF-8
        std::string pictureTail;
        const char* named;
    } cases[] = {
        {"in a picture", good, "", "EO!#", "the icon 'app.ico' holds the bytes SO!# or EO!#"},
        {"in the icon directory", entry, "", "", "the icon 'app.ico' holds the bytes SO!# or EO!#"},
        // U+4F53 U+2321 are 53 4F 21 23 in UTF-16LE
        {"in the product name", good, "\xE4\xBD\x93\xE2\x8C\xA1", "",
         "the product-name (in the version information, as UTF-16) holds the bytes SO!# or EO!#"},
    };
    for (const auto& c : cases) {
        RuntimeFace face;
        face.icon = ReadIconFile(c.icon);
        // Appended after reading, so the word reaches the picture's data without the icon file's
        // sizes having to be adjusted.
        face.icon[0].data += c.pictureTail;
        face.iconName = "'app.ico'";
        face.version.productName = c.product;
        try {
            DressRuntime(MinimalRuntime(), face);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EBuildError& e) {
            EXPECT_NE(e.Message().find(c.named), std::string::npos) << c.what << ": " << e.Message();
        }
    }
}

TEST(PackageFace, OnlyOurRuntimeIsTakenAsTheRuntime) {
    // The last image splits its literal after \xB6 because the following E is a hex digit and
    // would otherwise be taken into the escape.
    const struct {
        std::string image;
        const char* message;
    } cases[] = {
        {"#!/bin/sh\n", "r.exe is not the runtime: not a Windows program: it does not start with MZ; give "
                        "trovesmith-sfx.exe with --runtime"},
        {MinimalProgram(), "r.exe is a Windows program but not the Trovesmith runtime; give trovesmith-sfx.exe with "
                           "--runtime"},
        {MinimalRuntime() + "SO!#INFO.PAK\xB6" "EO!#INFO.PAK",
         "r.exe is a package, not the runtime; give trovesmith-sfx.exe with --runtime"},
    };
    for (const auto& c : cases) {
        try {
            CheckRuntime(c.image, "r.exe");
            ADD_FAILURE() << c.message;
        } catch (const ENotARuntime& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The unchanged runtime must pass, or the refusals above would prove nothing.
    EXPECT_NO_THROW(CheckRuntime(MinimalRuntime(), "r.exe"));
}

TEST(PackageFace, SignatureWhereaboutsAndTheDressingDropsIt) {
    std::string signedImage = MinimalRuntime();
    const PeLayout layout = ReadPeLayout(signedImage);
    const uint32_t tableAt = static_cast<uint32_t>(signedImage.size());
    signedImage += std::string(24, '\x30');
    // Unlike the other data directories, the certificate entry holds a file offset and not a
    // virtual address, so the image's old length goes in directly.
    Put32(signedImage, layout.certificates.entryOffset, tableAt);
    Put32(signedImage, layout.certificates.entryOffset + 4, 24);
    SignatureInfo info = ReadSignature(signedImage);
    EXPECT_TRUE(info.present);
    EXPECT_TRUE(info.atEnd);
    EXPECT_EQ(info.offset, tableAt);
    // Bytes appended behind the table leave the signature present but no longer last in the file.
    EXPECT_FALSE(ReadSignature(signedImage + "SO!#x").atEnd);
    EXPECT_FALSE(ReadSignature(MinimalRuntime()).present);

    const std::string dressed = DressRuntime(signedImage, RuntimeFace{});
    EXPECT_FALSE(ReadSignature(dressed).present);
    // Clearing the directory entry alone would leave the 24 table bytes behind the sections; the
    // size shows that they were cut off too.
    EXPECT_EQ(dressed.size(), ReadPeLayout(dressed).endOfSections) << "the table is gone";
}
