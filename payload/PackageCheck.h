// The package checks itself: every byte the builder's digests cover (the program image and
// each section, CRC-32C as the section index records them) against those digests.
#pragma once
#include <functional>
#include <string>
#include <string_view>

enum class TPackageCondition {
    Plain,    // no section index: nothing to check against
    Intact,   // every digest matches
    Damaged,  // damaged or incomplete: `problem` says where
};

struct TPackageCheck {
    TPackageCondition condition = TPackageCondition::Plain;
    std::string problem;
};

// Copies a part of the package (a view into it) into a buffer.
using TPackageCopier = std::function<void(std::string_view part, void* buffer)>;

// One pass over the package. Bytes after the directory (a signature) are not looked at. The
// sections' bytes are summed as `copy` hands them over, a piece at a time.
TPackageCheck CheckPackage(std::string_view package, const TPackageCopier& copy);

// The one message a damaged package shows its user.
std::string DamagedPackageMessage(const TPackageCheck& check);
