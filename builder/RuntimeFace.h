// The package's copy of the runtime dressed as the publisher's own program: its icon, its
// version information and the execution level its manifest asks for. Also tells our runtime
// from any other file.
#pragma once
#include <string>
#include <vector>

#include "builder/IconFile.h"
#include "builder/VersionResource.h"

TS_DECLARE_EXCEPTION(ENotARuntime, EBuildError);

// The runtime's mark: the name of the assembly its manifest declares.
constexpr const char* kRuntimeIdentity = "Trovesmith.SelfExtractor";

struct RuntimeFace {
    std::vector<IconPicture> icon;  // empty: the runtime's own
    std::string iconName;           // the icon file as the description names it, for messages
    VersionStrings version;         // all empty: no version resource
    bool administrator = false;     // requireAdministrator instead of asInvoker
};

// True when the Windows program `image` (with or without payload sections) is a runtime of
// ours: its manifest declares kRuntimeIdentity.
bool DeclaresRuntimeIdentity(const std::string& image);

// Throws ENotARuntime, naming the file and what it is instead, unless image is a runtime of
// ours without payload sections.
void CheckRuntime(const std::string& image, const std::string& fileName);

// A copy of the runtime with the face's resources (a signature it had is dropped). An image
// that is not a program is copied unchanged when the face needs nothing but the default
// execution level. Raises EBuildError naming the icon file or the version text that would
// bring a marker word into the program.
std::string DressRuntime(const std::string& runtimeImage, const RuntimeFace& face);
