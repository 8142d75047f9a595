#include "builder/PeSignature.h"

#include "builder/PeImage.h"

SignatureInfo ReadSignature(const std::string& image) {
    const PeLayout pe = ReadPeLayout(image);
    SignatureInfo info;
    if (pe.certificates.address == 0 || pe.certificates.size == 0) return info;
    info.present = true;
    info.offset = pe.certificates.address;
    info.size = pe.certificates.size;
    const uint64_t end = info.offset + info.size;
    // The table is padded to 8 bytes; a few zero bytes after the declared size still count as its end.
    info.atEnd = end <= image.size() && image.size() - end < 8 &&
                 image.find_first_not_of('\0', static_cast<size_t>(end)) == std::string::npos;
    return info;
}
