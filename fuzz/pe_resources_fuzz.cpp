// Any bytes read as a program file (layout, resource tree, signature), as an icon file and
// as a runtime fail only with the builder's own errors; a resource tree that reads writes
// back into the image and reads again the same.
#include <cstdint>
#include <string>

#include "builder/IconFile.h"
#include "builder/PeSignature.h"
#include "builder/ResourceSection.h"
#include "builder/RuntimeFace.h"

static bool SameTree(const ResourceTree& a, const ResourceTree& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (!(ia->first == ib->first) || ia->second.size() != ib->second.size()) return false;
        for (auto na = ia->second.begin(), nb = ib->second.begin(); na != ia->second.end(); ++na, ++nb) {
            if (!(na->first == nb->first) || na->second.size() != nb->second.size()) return false;
            for (auto la = na->second.begin(), lb = nb->second.begin(); la != na->second.end(); ++la, ++lb)
                if (la->first != lb->first || la->second.bytes != lb->second.bytes ||
                    la->second.codePage != lb->second.codePage)
                    return false;
        }
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        ReadIconFile(bytes);
    } catch (const EIconFile&) {
    }
    try {
        CheckRuntime(bytes, "fuzz.exe");
    } catch (const EBuildError&) {
    }
    try {
        ReadSignature(bytes);
        const PeLayout layout = ReadPeLayout(bytes);
        const ResourceTree tree = ReadResourceTree(bytes, layout);
        std::string rewritten;
        try {
            rewritten = ReplaceResources(bytes, tree);
        } catch (const ENotAProgram&) {
            throw;
        } catch (const EBuildError&) {
            return 0;  // no room for another section header
        }
        if (!SameTree(tree, ReadResourceTree(rewritten, ReadPeLayout(rewritten)))) __builtin_trap();
    } catch (const ENotAProgram&) {
    }
    return 0;
}
