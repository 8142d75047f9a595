/*
 * Turns a caught exception into one short reason by testing its type, and builds the closing box's
 * text from the collected files and reasons.
 */
#include "extraction/NotWritten.h"

#include <algorithm>

#include "archive/ArchiveReader.h"

std::string ReasonFor(const std::exception& failure) {
    // A file refused by the run itself already carries its reason as its message, so that is
    // passed on unchanged.
    if (const auto* own = dynamic_cast<const EFileNotWritten*>(&failure)) return own->Message();
    // Either of these types counts as a full disk; the exception's own text is dropped.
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
    // With 23 files, 20 are named and the last line reads "and 3 more files"; with 20 or fewer,
    // that line is left out.
    const size_t named = std::min(files.size(), kMostFilesInBox);
    for (size_t i = 0; i < named; ++i) text += "\r\n" + files[i].File + " - " + files[i].Reason;
    if (const size_t more = files.size() - named; more > 0)
        text += "\r\nand " + std::to_string(more) + (more == 1 ? " more file" : " more files");
    return text;
}
