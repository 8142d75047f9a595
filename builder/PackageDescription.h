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
//   method = auto                stored, rle, lzh or auto (the smallest)
//   [folder]                     every file below a folder (repeatable)
//   path = docs                  package folder ("" or \ for the top)
//   source = files/docs
//   password / method            as for [file], applied to each file
//   [shortcut]                   one shortcut record (repeatable)
//   target = <root>\bin\tool.exe
//   location = Desktop, Start Menu Programs
//   group = Tools
//   name = Tool
//
// The keys of [package] are listed in README.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"
#include "builder/BuildError.h"

TS_DECLARE_EXCEPTION(EDescriptionError, EBuildError);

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
};

struct PackageFileEntry {
    std::string packagePath;  // below <root>, backslash separated, no leading backslash
    std::string source;       // file to read, as given (relative to the description's folder)
    std::string password;
    MemberMethod method = MemberMethod::Auto;
    int line = 0;             // where it was described, for messages
};

struct PackageFolderEntry {
    std::string packagePath;
    std::string source;
    std::string password;
    MemberMethod method = MemberMethod::Auto;
    int line = 0;
};

struct ShortcutRecord {
    std::string target, location, group, name;
};

struct PackageDescription {
    std::string fileName;  // for messages
    PackageSettings settings;
    std::vector<PackageFileEntry> files;
    std::vector<PackageFolderEntry> folders;
    std::vector<ShortcutRecord> shortcuts;
};

// Parses a description; raises EDescriptionError "FILE:LINE: what is wrong".
PackageDescription ParseDescription(const std::string& text, const std::string& fileName);

// The shortcut list, CR LF line ends.
std::string ShortcutText(const std::vector<ShortcutRecord>& shortcuts);
