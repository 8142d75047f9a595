/*
 * Checks that a program file is the bare runtime and gives a copy of it the package's icon,
 * version information and execution level. Dressed does the work: it reads the resource tree,
 * changes it and hands it to ReplaceResources. DressRuntime then searches the result for marker
 * words, since bytes from the icon or the texts could be taken for package boundaries. On a hit,
 * MarkerWordSource dresses the runtime again with one part at a time to name the cause.
 */
#include "builder/RuntimeFace.h"

#include "builder/ManifestLevel.h"
#include "builder/ResourceSection.h"
#include "payload/ExeMod.h"

namespace {

bool HoldsMarkerWord(const std::string& bytes) {
    return bytes.find(StartMarker()) != std::string::npos || bytes.find(EndMarker()) != std::string::npos;
}

const ResourceNames* Manifests(const ResourceTree& tree) {
    auto it = tree.find(ResourceId::Number(kRtManifest));
    return it == tree.end() ? nullptr : &it->second;
}

}  // namespace

// One manifest in one language with the exact attribute, double quotes included, is enough; no
// manifest gives false. Bytes that are not a PE image, or have damaged resources, throw
// ENotAProgram.
bool DeclaresRuntimeIdentity(const std::string& image) {
    const ResourceTree tree = ReadResourceTree(image, ReadPeLayout(image));
    const ResourceNames* manifests = Manifests(tree);
    bool marked = false;
    if (manifests)
        for (const auto& [name, languages] : *manifests)
            for (const auto& [language, data] : languages)
                marked = marked || data.bytes.find(std::string("name=\"") + kRuntimeIdentity + "\"") != std::string::npos;
    return marked;
}

void CheckRuntime(const std::string& image, const std::string& fileName) {
    try {
        ReadPeLayout(image);
    } catch (const ENotAProgram& e) {
        throw ENotARuntime(fileName + " is not the runtime: " + e.Message() + "; give trovesmith-sfx.exe with --runtime");
    }
    // Asked before the identity, because a package made from the runtime can carry the same
    // manifest and would pass that check.
    if (HoldsMarkerWord(image))
        throw ENotARuntime(fileName + " is a package, not the runtime; give trovesmith-sfx.exe with --runtime");
    if (!DeclaresRuntimeIdentity(image))
        throw ENotARuntime(fileName + " is a Windows program but not the Trovesmith runtime; give trovesmith-sfx.exe "
                                      "with --runtime");
}

namespace {

std::string Dressed(const std::string& runtimeImage, const RuntimeFace& face) {
    const PeLayout layout = ReadPeLayout(runtimeImage);
    ResourceTree tree = ReadResourceTree(runtimeImage, layout);
    if (!face.icon.empty()) SetProgramIcon(tree, face.icon);
    // Replaces the whole type, so version resources under other numbers or languages go too. An
    // empty version leaves the runtime's own in place.
    if (!face.version.Empty())
        tree[ResourceId::Number(kRtVersion)] = {{ResourceId::Number(1), {{kLanguageEnglishUs, {VersionResource(face.version), 0}}}}};
    ResourceNames& manifests = tree[ResourceId::Number(kRtManifest)];
    // Gives the loop below a manifest to put the level into when the runtime has none.
    if (manifests.empty())
        manifests[ResourceId::Number(1)][kLanguageEnglishUs].bytes =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n</assembly>\n";
    for (auto& [name, languages] : manifests)
        for (auto& [language, data] : languages) data.bytes = WithExecutionLevel(data.bytes, face.administrator);
    return ReplaceResources(runtimeImage, tree);
}

// What of the face brings a marker word into the program (the runtime itself holds none): the
// icon file, or a text of the version information, whose UTF-16 may spell one.
std::string MarkerWordSource(const std::string& runtimeImage, const RuntimeFace& face) {
    // The icon is tried without version texts, then each text without the icon. A word that none
    // of them produces alone falls through to the last return.
    RuntimeFace alone = face;
    alone.version = {};
    if (!face.icon.empty() && HoldsMarkerWord(Dressed(runtimeImage, alone)))
        return "the icon " + face.iconName + " holds";
    const std::pair<const char*, std::string VersionStrings::*> keys[] = {
        {"product-name", &VersionStrings::productName}, {"product-version", &VersionStrings::productVersion},
        {"company", &VersionStrings::company},          {"description", &VersionStrings::description},
        {"copyright", &VersionStrings::copyright}};
    for (const auto& [key, field] : keys) {
        alone = face;
        alone.icon.clear();
        alone.version = {};
        alone.version.*field = face.version.*field;
        if (!alone.version.Empty() && HoldsMarkerWord(Dressed(runtimeImage, alone)))
            return std::string("the ") + key + " (in the version information, as UTF-16) holds";
    }
    return "the icon and the version information together hold";
}

}  // namespace

std::string DressRuntime(const std::string& runtimeImage, const RuntimeFace& face) {
    // A runtime that is not a PE image passes through unchanged as long as no icon, version or
    // administrator level is asked for.
    if (!IsPeImage(runtimeImage)) {
        if (face.icon.empty() && face.version.Empty() && !face.administrator) return runtimeImage;
        throw EBuildError("the runtime is not a Windows program, so it cannot carry the package's icon, version or "
                          "privileges");
    }
    std::string dressed = Dressed(runtimeImage, face);
    // The finished bytes are searched because a text becomes UTF-16 only there: U+4F53 followed by
    // U+2321 is stored as 53 4F 21 23, which reads SO!#.
    if (HoldsMarkerWord(dressed))
        throw EBuildError(MarkerWordSource(runtimeImage, face) +
                          " the bytes SO!# or EO!#, which mark package sections; change it (an icon saved again in "
                          "another size or colour depth will do)");
    return dressed;
}
