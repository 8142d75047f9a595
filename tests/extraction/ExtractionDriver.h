// What the extraction scenarios need beyond the main-window driver: packages with every kind
// of section, the dialogs of a run found by caption and answered, the folder tree of another
// process, and the files a run leaves behind.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"
#include "builder/PackageDescription.h"
#include "package/InstallSettings.h"
#include "tests/gui/GuiDriver.h"

namespace extraction_test {

// Control ids in the stored forms: 1000 + the control's place in its form.
enum ProceedId { kLblNow = 1002, kCurrent = 1003, kOverall = 1005, kProceedCancel = 1006 };
enum PasswordId { kLblFName = 1004, kFilePassEdit = 1006, kFilePassOk = 1007, kFilePassSkip = 1008 };
enum GeneralPassId { kPackagePassEdit = 1005, kPackagePassOk = 1006, kPackagePassCancel = 1007 };
enum ChooseId { kLblName = 1003, kLblDir = 1005, kBtnRename = 1007, kBtnOverwrite = 1008, kBtnCancel = 1009 };
enum DestinationId { kContents = 1003, kDestinationOk = 1004, kDestinationCancel = 1005 };

// A package file: the section "<root>\" + path whose archive holds one member.
struct PackageFile {
    std::string path;
    std::string data;
    MemberMethod method = MemberMethod::Stored;
    uint32_t fileDate = 0x21210000;
    int16_t attributes = 0x20;
    std::string memberName = {};  // empty: the file part of path
};

class PackageMaker {
public:
    PackageMaker& Settings(const PackageSettings& settings);
    PackageMaker& Passwords(const std::string& package, const std::vector<std::pair<std::string, std::string>>& files);
    PackageMaker& Shortcuts(const std::vector<ShortcutRecord>& records);
    PackageMaker& File(const PackageFile& file);
    // The installer's settings (INSTALL.PAK) and licence (LICENCE.PAK).
    PackageMaker& Install(const TInstallSettings& settings);
    PackageMaker& Licence(const std::string& licence);
    // The program's version information, as the builder writes it from product-name and
    // product-version.
    PackageMaker& Product(const std::string& name, const std::string& version);
    // A block section of files of one method (Zstd or Lzma), each below <root>; `damage`, when
    // given, changes the block's stream (the whole of it then stands in the first file's data).
    PackageMaker& Block(const std::string& name, const std::vector<PackageFile>& files,
                        const std::function<void(std::string& stream)>& damage = {});
    // A section of any name holding the archive `archive` as given.
    PackageMaker& Raw(const std::string& name, const std::string& archive);
    // Bytes after the last section, as anyone may append them to a package; the builder's
    // writer would refuse them as a section's data.
    PackageMaker& Tail(const std::string& bytes);
    // Writes the package into the context's work folder; returns its path.
    std::string Save(const gui::Context& context, const std::string& fileName) const;

private:
    std::vector<std::pair<std::string, std::string>> sections_;
    std::string tail_;
    std::string productName_, productVersion_;
};

std::string MemberArchive(const PackageFile& file);

// A visible top-level window of the program with this caption and class (our forms' class by
// default; message boxes are "#32770"); throws after a while.
HWND WaitForCaption(gui::TProgram& program, const std::string& caption, const std::string& className = "TsWindow");
bool HasCaption(gui::TProgram& program, const std::string& caption, const std::string& className = "TsWindow");
// Waits for the message box, reads it and presses OK.
gui::TMessageBox AnswerNextMessageBox(gui::TProgram& program);

int ProgressPosition(HWND bar);
// The most memory the program has held in RAM so far (its peak working set), in bytes; 0 when
// the system does not tell.
uint64_t PeakWorkingSet(gui::TProgram& program);
// Types into an edit of another process (replacing its text) and presses a button.
void TypeAndPress(HWND edit, const std::string& text, HWND button);
void Close(HWND window);  // the close box

// Selects the folder C:\<folder> in the destination dialog's tree and presses OK.
void ChooseFolder(gui::TProgram& program, HWND dialog, const std::string& folder);
// The rows of the destination dialog's Contents list: "caption|destination" each.
std::vector<std::string> ContentsRows(gui::TProgram& program, HWND dialog);

// Files.
std::string ReadFileText(const std::string& path);  // throws when missing
// A run log without its first line, which names the package and the time of the run.
std::string ReadLogBody(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
uint32_t Attributes(const std::string& path);
uint32_t DosDate(const std::string& path);
// Every file below folder, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder);
void RemoveTree(const std::string& folder);
std::string TempFolder();  // with its final backslash
std::string Join(const std::vector<std::string>& items);

// The program beside the driver that stands in for a package's setup program (SetupStandIn.cpp),
// as bytes to put into a package.
std::string SetupStandIn();
// The lines the stand-in noted, one a run ("program|current folder|parameters"), and empties
// the note.
std::vector<std::string> TakeStandInRuns();

// Makes `extension` files open with the recorder, as the browser's addresses already do.
void RegisterRecorderForExtension(const std::string& extension);

}  // namespace extraction_test
