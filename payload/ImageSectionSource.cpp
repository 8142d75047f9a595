/*
 * Answers package loading's questions from a section image, and starts that loading on the running
 * program's own file.
 */
#include "payload/ImageSectionSource.h"

// A plain package, which has no digests to fail, gives the same empty string as an intact one.
std::string TImageSectionSource::Damage() {
    const TPackageCheck check = image_.Check();
    return check.condition == TPackageCondition::Damaged ? DamagedPackageMessage(check) : std::string();
}

bool TImageSectionSource::Branded() { return IsBranded(image_.Bytes()); }

std::vector<std::string> TImageSectionSource::Names() {
    std::vector<std::string> names;
    for (int32_t n = 1, count = image_.SectionCount(); n <= count; ++n) names.push_back(image_.SectionName(n));
    return names;
}

// Stays empty until TakeNames has run, because the image calls no name unreadable before then.
std::vector<std::string> TImageSectionSource::UnreadableNames() {
    std::vector<std::string> names;
    for (int32_t n = 1, count = image_.SectionCount(); n <= count; ++n)
        if (image_.Unreadable(n)) names.push_back(image_.SectionName(n));
    return names;
}

package::TLoadedPackage LoadOwnPackage(const TCodecEvents& events, const std::function<void()>& unbranded) {
    // Mapping the file is inside the try too, so a failed open also comes back as a value.
    try {
        LoadOwnImage();
        TImageSectionSource source(ProcessImage());
        return package::LoadPackage(source, events, unbranded);
    } catch (const std::exception& error) {
        package::TLoadedPackage unread;
        unread.Failure = package::TLoadFailure::Unreadable;
        unread.ErrorText = package::MessageOf(error);
        return unread;
    }
}
