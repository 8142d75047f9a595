#include "extraction/NotWritten.h"

#include "archive/Archive.h"

std::string ReasonFor(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const EFileNotWritten*>(&failure)) return own->Message();
    if (dynamic_cast<const EInsufficientDiskSpace*>(&failure) || dynamic_cast<const EWriteError*>(&failure))
        return reason::kDiskFull;
    if (dynamic_cast<const EInvalidHeader*>(&failure) || dynamic_cast<const EInvalidHeaderArchiveType*>(&failure) ||
        dynamic_cast<const EUnrecognizedCompressionMethod*>(&failure) || dynamic_cast<const EBadChecksum*>(&failure) ||
        dynamic_cast<const EDamagedMember*>(&failure) || dynamic_cast<const EInvalidKey*>(&failure) ||
        dynamic_cast<const EReadError*>(&failure))
        return reason::kDamaged;
    if (dynamic_cast<const EFileStreamError*>(&failure) || dynamic_cast<const EInOutError*>(&failure))
        return reason::kAccessDenied;
    return failure.what();
}

std::string NotWrittenText(const std::vector<TNotWritten>& files) {
    std::string text = std::string(kNotWrittenHeading) + "\r\n";
    for (const TNotWritten& file : files) text += "\r\n" + file.File + " - " + file.Reason;
    return text;
}
