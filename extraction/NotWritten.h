// Why a package file was not written: the short reasons the end of a run lists, and the one
// rule that turns any failure into one of them.
#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

namespace reason {
inline constexpr const char* kFolderInTheWay = "a folder of that name is in the way";
inline constexpr const char* kAccessDenied = "access denied";
inline constexpr const char* kDiskFull = "the disk is full";
inline constexpr const char* kDamaged = "damaged in the package";
inline constexpr const char* kLeadsOutside = "leads outside the destination";
inline constexpr const char* kFolderNotMade = "its folder cannot be made";
inline constexpr const char* kPathTooLong = "the path is too long";
inline constexpr const char* kNotRenamed = "the old file could not be renamed";
inline constexpr const char* kNameNotRepresentable = "its name cannot be represented on this system";
}  // namespace reason

inline constexpr const char* kNotWrittenHeading = "These files were not extracted:";

// Raised by the run itself when it finds a file cannot be written; the message is the reason.
TS_DECLARE_EXCEPTION(EFileNotWritten, Exception);

// A package file by the path it would have had (the shortcut list, which has none, by its
// section's name) and why it is not written.
struct TNotWritten {
    std::string File;
    std::string Reason;
    bool operator==(const TNotWritten&) const = default;
};

// The reason for a failure that ended a file: the archive's damage classes and a stream that
// ends early are damage, a full disk is a full disk, a file or folder the system refuses is
// access denied; anything else keeps its own message.
std::string ReasonFor(const std::exception& failure);

// The most files the end-of-run box names: a damaged or hostile package may hold thousands of
// sections that are refused, and a box of thousands of lines neither fits a screen nor shows
// in reasonable time. The log names every one.
inline constexpr size_t kMostFilesInBox = 20;

// The text of the end-of-run box: a heading and one line a file, "name - reason", for the first
// kMostFilesInBox files, then how many more there are ("and N more files").
std::string NotWrittenText(const std::vector<TNotWritten>& files);
