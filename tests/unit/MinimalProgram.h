// The smallest PE32+ image the builder's resource writer takes: headers, one code section,
// sixteen data directories. With a manifest naming our runtime it passes for one.
#pragma once
#include <string>

#include "builder/ResourceSection.h"
#include "builder/RuntimeFace.h"

inline std::string MinimalProgram() {
    std::string image(0x600, '\0');
    image[0] = 'M', image[1] = 'Z';
    Put32(image, 60, 0x80);
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    Put16(image, 0x84, 0x8664);  // x86-64
    Put16(image, 0x86, 1);       // one section
    Put16(image, 0x94, 240);     // optional header size
    Put16(image, 0x96, 0x22);    // executable, large addresses
    const size_t opt = 0x98;
    Put16(image, opt, 0x20B);
    Put32(image, opt + 16, 0x1000);  // entry point
    Put32(image, opt + 32, 0x1000);  // section alignment
    Put32(image, opt + 36, 0x200);   // file alignment
    Put16(image, opt + 48, 6);
    Put32(image, opt + 56, 0x2000);  // size of image
    Put32(image, opt + 60, 0x400);   // size of headers
    Put16(image, opt + 68, 2);       // GUI
    Put32(image, opt + 108, 16);
    const size_t section = opt + 240;
    image.replace(section, 5, ".text");
    Put32(image, section + 8, 0x10);
    Put32(image, section + 12, 0x1000);
    Put32(image, section + 16, 0x200);
    Put32(image, section + 20, 0x400);
    Put32(image, section + 36, 0x60000020);
    image[0x400] = static_cast<char>(0xC3);  // ret
    return image;
}

inline std::string RuntimeManifest() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
                       "  <assemblyIdentity type=\"win32\" name=\"") +
           kRuntimeIdentity + "\" version=\"1.0.0.0\"/>\n</assembly>\n";
}

// A stand-in runtime: the minimal program with our manifest and one icon group.
inline std::string MinimalRuntime() {
    ResourceTree tree;
    tree[ResourceId::Number(kRtManifest)][ResourceId::Number(1)][kLanguageEnglishUs].bytes = RuntimeManifest();
    tree[ResourceId::Number(kRtIcon)][ResourceId::Number(1)][kLanguageEnglishUs].bytes = std::string(40, '\x28');
    std::string group;
    for (int v : {0, 1, 1}) Append16(group, static_cast<uint16_t>(v));
    group += std::string("\x10\x10\0\0\1\0\x20\0", 8);
    Append32(group, 40);
    Append16(group, 1);
    tree[ResourceId::Number(kRtGroupIcon)][ResourceId::Name("MAINICON")][kLanguageEnglishUs].bytes = group;
    return ReplaceResources(MinimalProgram(), tree);
}
