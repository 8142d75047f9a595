// Whether a path taken from a package names a file below the folder it is put under.
// A package is outside input: its section names and the names stored in its archives must
// not be able to put a file anywhere but below the destination the user chose.
#pragma once
#include <string>

#include "platform/TextEncoding.h"

// True for a name the system takes as a device whatever folder it is in: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-9 and LPT1-9 (also with the superscript digits 1, 2, 3), in any case,
// with or without an extension, and with trailing dots or spaces. The name is the program's
// UTF-8 (platform/TextEncoding.h).
bool IsReservedDeviceName(const std::string& component);

// A name as the system opens it: without its trailing dots and spaces.
std::string WithoutTrailingDotsAndSpaces(std::string name);

// True when `path`, taken relative to a folder, names a file inside that folder: not empty,
// no leading separator, no colon (drive or stream), and no component that is only dots and
// spaces (such as ".."), that is empty at the end, or that is a device name. Both "\" and "/"
// separate components, as they do for the system's file calls.
bool IsSafeRelativePath(const std::string& path);

// True when `name` names a file right inside the folder it is put under: a safe relative
// path without any separator.
bool IsSafeFileName(const std::string& name);

// True when a package file section's name maps to a file below the destination: "<root>\"
// (placeholder in any letter case) followed by a safe relative path without another placeholder.
bool MapsInsideDestination(const std::string& sectionName);

// Why a package path (below "<root>\", backslash separated, as the builder stores it) would
// not be written as the file it names, or empty when it would: a path that leaves the root or
// names a device, that holds the placeholder, a control byte, "/", or one of * ? " | < >
// (which the system refuses in names), or whose name ends with a dot or a space (which the
// system drops, so that the file gets another name). In a package marked as UTF-8 it must also
// be UTF-8, where the superscript digits of a device name are two bytes each; a plain package's
// path is read as Windows-1252. Every path it accepts maps inside the destination once it is
// held as the runtime holds it, in UTF-8.
std::string PackagePathProblem(const std::string& path, text::Encoding encoding);

// Why a shortcut's Start-menu group and link name would not give the link they name, or empty
// when they would: a group that leaves the Programs folder (a ".." component, a colon, a
// leading separator), a link name that is more than a file name or names a device, or either
// holding a control byte or one of * ? " | < >, which the system refuses in names.
std::string ShortcutPlaceProblem(const std::string& group, const std::string& linkName);
