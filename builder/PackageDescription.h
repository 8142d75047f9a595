// The package description: the text file from which `trovesmith build` makes a package.
//
//   # comment (also ';')
//   [package]                    settings of the window and the run
//   title = Demo package
//   ...
//   [file]                       one file of the package (repeatable)
//   path = docs\readme.txt       its path below the package's root folder
//   source = files/readme.txt    where the builder reads it (relative to the description)
//   password = ...               optional per-file password
//   method = auto                stored, rle, lzh, zstd, lzma or auto (by compression)
//   [folder]                     every file below a folder (repeatable)
//   path = docs                  package folder ("" or \ for the top)
//   source = files/docs
//   password / method            as for [file], applied to each file
//   exclude = *.bak              names (or paths below source) left out; repeatable
//   [shortcut]                   one shortcut record (repeatable)
//   target = <root>\bin\tool.exe
//   location = Desktop, Start Menu Programs
//   group = Tools
//   name = Tool
//
// The keys of [package] are listed in README.md.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"
#include "builder/BuildError.h"

TS_DECLARE_EXCEPTION(EDescriptionError, EBuildError);

// Whether the passwords protect the files' contents or only gate the dialogs.
enum class Encryption {
    Default,  // encrypted when any password is set
    Aes,      // encryption = aes-256-gcm
    None,     // encryption = none: the passwords are a gate, the files are not enciphered
};

// What `method = auto` takes for a package file ([package] compression).
enum class Compression {
    Fast,    // zstd at a low level: quick to build
    Normal,  // zstd at a high level: small and the quickest to expand
    Max,     // LZMA, programs through the x86 branch filter: the smallest, slower to expand
};

struct PackageSettings {
    std::string title = "Title";
    std::string openAfter;
    std::string siteText = "Sitename";
    std::string siteUrl;
    std::string affiliateId;
    int displayMode = 0;
    bool extractToTemp = false;
    bool runAfter = false;
    std::string runAfterCommand;
    std::string startUrl;
    bool hideBanner = false;
    int width = 604;
    int height = 669;
    bool maximized = false;
    bool brandLabel = true;
    std::string extractCaption = "Extract";
    std::string documentSource;  // empty: no document
    std::string iconSource;      // empty: no icon
    bool useIcon = false;        // true once an icon is given, unless set otherwise
    bool useIconSet = false;
    std::string password;
    Encryption encryption = Encryption::Default;
    uint32_t keyIterations = 0;  // 0: the builder's least (key-iterations)
    // The package program's own face in Explorer: version information and execution level.
    std::string productName, productVersion, company, description, copyright;
    bool administrator = false;
    // The installer's keys, carried by INSTALL.PAK and LICENCE.PAK only when one is given, so
    // that a package without them is a package of the plain format.
    std::string destination;     // a default folder, known-folder tokens such as <ProgramFiles>
    std::string onClash;         // ask, rename, overwrite or skip; empty: as the runtime always did
    bool runAfterWait = false;   // wait for run-after-command and end with its exit code
    bool cleanup = false;        // with extract-to-temp: a folder of its own, removed after the command
    std::string licenceSource;   // a text or RTF file the user accepts before anything is written
    std::string finishMessage;   // shown after a complete run
    Compression compression = Compression::Normal;
    bool solid = true;  // runs of files of one method compressed together in blocks
};

struct PackageFileEntry {
    std::string packagePath;  // below <root>, backslash separated, no leading backslash
    std::string source;       // file to read, as given (relative to the description's folder)
    std::string password;
    MemberMethod method = MemberMethod::Auto;
    bool solid = true;  // no: kept out of blocks whatever the package says
    int line = 0;             // of its [file] header
    int pathLine = 0, sourceLine = 0;  // of its keys, for messages about either
    int passwordLine = 0;
};

// One `exclude` of a [folder]: a pattern of * (any run of characters but a backslash) and ?
// (one such character), letter case of ASCII letters ignored. Without a backslash it is
// matched against every name below the folder, with one against the path below it.
struct ExcludePattern {
    std::string pattern;
    int line = 0;
};

struct PackageFolderEntry {
    std::string packagePath;
    std::string source;
    std::string password;
    MemberMethod method = MemberMethod::Auto;
    bool solid = true;  // no: kept out of blocks whatever the package says
    std::vector<ExcludePattern> excludes;
    int line = 0;
    int pathLine = 0, sourceLine = 0;
    int passwordLine = 0;
};

struct ShortcutRecord {
    std::string target, location, group, name;
    int line = 0;  // of its target, for messages
};

struct PackageDescription {
    std::string fileName;  // for messages
    PackageSettings settings;
    std::vector<PackageFileEntry> files;
    std::vector<PackageFolderEntry> folders;
    std::vector<ShortcutRecord> shortcuts;
    std::map<std::string, int> packageKeyLines;  // where each [package] key was given
    // What the package's user would see but the publisher hardly meant ("FILE:LINE: what").
    std::vector<std::string> warnings;
    // Files of the build itself, the description and the package being written: a [folder]
    // that holds them leaves them out, a [file] naming one is refused.
    std::vector<std::string> ownFiles;
};

// Whether the package's files are encrypted: a password is set and encryption is not none.
bool EncryptsFiles(const PackageDescription& description);

// Parses a description, UTF-8 text (a byte-order mark is allowed); raises EDescriptionError
// "FILE:LINE: what is wrong" (and how to put it right) for bytes that are not UTF-8 (shown as
// \xNN; a UTF-16 text is told by its byte-order mark) and for anything the runtime would not
// take as meant: unknown keys (with the known key nearest in spelling) or repeated keys, values
// out of range, locations that make no shortcut, an empty description. Each problem is given at
// the line that shows it: a key's at its line, a missing key's at the last line of its section.
PackageDescription ParseDescription(const std::string& text, const std::string& fileName);

// Checks what needs the package's file list (package paths, as in the sections' names
// without "<root>\"): every "<root>" target of a shortcut or open-after names one of the
// files, the settings that go together are given together. Raises EDescriptionError.
void CheckDescriptionAgainstFiles(const PackageDescription& description, const std::vector<std::string>& packagePaths);

// A run-after-command that begins with <root>\ names a file of the package to run there; the
// runtime takes its program up to the first blank, or between quotes. The command as stored:
// a program found by its blanks is quoted.
std::string RunAfterCommandOf(const PackageSettings& settings, const std::vector<std::string>& packagePaths);
bool RunAfterCommandNamesRoot(const std::string& command);

// The shortcut list, CR LF line ends.
std::string ShortcutText(const std::vector<ShortcutRecord>& shortcuts);
