// A section image as package loading reads it (package/PackageLoading.h).
#pragma once
#include "package/PackageLoading.h"
#include "payload/ExeMod.h"

class TImageSectionSource : public package::TSectionSource {
public:
    explicit TImageSectionSource(TSectionImage& image) : image_(image) {}

    std::string Damage() override;
    bool Branded() override;
    std::vector<std::string> Names() override;
    std::string_view Data(std::string_view name) override { return image_.SectionData(name); }
    void TakeNames(text::Encoding encoding) override { image_.UseProgramNames(encoding); }
    std::vector<std::string> UnreadableNames() override;

private:
    TSectionImage& image_;
};

// Maps the running program's file as the process's image and loads the package from it (see
// package::LoadPackage); an image that cannot be read is the value's Unreadable failure.
package::TLoadedPackage LoadOwnPackage(const TCodecEvents& events, const std::function<void()>& unbranded);
