// Package loading: the control sections become the main window's state.
#include "package/ControlSections.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/ui/Application.h"
#include "window/Main.h"
#include "window/PasswordFile.h"
#include "window/TempFiles.h"

using ui::Application;

void TMainForm::FormCreate() {
    SectionNames = std::make_unique<TStringList>();
    ProtectedFiles = std::make_unique<TStringList>();
    FilePasswords = std::make_unique<TStringList>();
    LoadOwnImage();
    if (const TPackageCheck check = CheckOwnImage(); check.condition == TPackageCondition::Damaged) {
        Application.MessageBox(DamagedPackageMessage(check), "Warning", MB_OK | MB_ICONERROR);
        ExitCode = TExitCode::DamagedPackage;
        Application.Terminate();
        return;
    }
    const std::string_view image = ImageBuffer();
    if (image.size() < 3 || image[2] != 0) {
        Application.MessageBox("This is not a branded executable! You must use Trovesmith to build a valid executable!",
                               "Warning", MB_OK | MB_ICONWARNING);
        Application.Terminate();
    }
    for (int32_t n = 1, count = SectionCount(); n <= count; ++n) SectionNames->Add(SectionName(n));
    LoadControlSections();
}

void TMainForm::StartControlSection(const std::string& name, TStringList& members) {
    WorkFile = NewTempFileName();
    ExtractSectionToFile(name, WorkFile);
    int index = SectionNames->IndexOf(name);
    if (index >= 0) SectionNames->Delete(index);
    int listed = members.Count();
    FileArchive.ListArchiveFiles(WorkFile, members);
    // Members are written into the temporary folder under their stored names.
    for (int i = listed; i < members.Count(); ++i)
        if (!IsPlainFileName(members[i]))
            throw Exception("The package's " + name + " holds a file named \"" + members[i] +
                            "\", which would be written outside the temporary folder");
    os::SetCurrentDir(TempFolder());
}

std::string TMainForm::LoadTempCopy(const std::string& name, const std::string& suffix, TStringList& members) {
    StartControlSection(name, members);
    os::RemoveFile(TempFolder() + members[0]);  // left over from an earlier start
    FileArchive.ExpandArchiveFiles(WorkFile, &members);
    os::RemoveFile(WorkFile);
    std::string written = TempFolder() + members[0];
    std::string copy = NewTempFileName() + suffix;
    os::RenameFile(written, copy);
    members.Clear();
    return copy;
}

void TMainForm::LoadControlSections() {
    TStringList members;
    if (SectionNames->IndexOf(package::kDocumentSection) >= 0) DocumentFile = LoadTempCopy(package::kDocumentSection, ".htm", members);
    if (SectionNames->IndexOf(package::kIconSection) >= 0) IconFile = LoadTempCopy(package::kIconSection, ".ico", members);
    if (SectionNames->IndexOf(package::kPasswordSection) >= 0) {
        StartControlSection(package::kPasswordSection, members);
        FileArchive.ExpandArchiveFiles(WorkFile, &members);
        {
            TTextReader reader = TTextReader::FromFile(members[0]);
            ReadPasswordFile(reader, PackagePassword, *ProtectedFiles, *FilePasswords);
        }
        os::RemoveFile(WorkFile);
        os::RemoveFile(members[0]);
        // The list keeps the password file's path; the settings file's listing goes behind it.
    }
    if (SectionNames->IndexOf(package::kInfoSection) >= 0) {
        StartControlSection(package::kInfoSection, members);
        FileArchive.ExpandArchiveFiles(WorkFile, &members);
        {
            TTextReader reader = TTextReader::FromFile(members[0]);
            ReadPackageSettings(reader, *this);
        }
        os::RemoveFile(WorkFile);
        os::RemoveFile(members[0]);
    }
}
