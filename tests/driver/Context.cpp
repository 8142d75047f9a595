#include "tests/driver/Context.h"

#include <windows.h>

#include <fstream>

#include "builder/ArchiveWriter.h"
#include "builder/PackageWriter.h"
#include "tests/driver/Check.h"

namespace driver {

std::string InfoLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// ---- the context

std::string Context::MakePackage(const std::string& fileName, const std::vector<Section>& sections,
                                 bool branded) const {
    PackageWriter writer = PackageWriter::FromRuntimeFile(runtime);
    for (const auto& section : sections) {
        ArchiveMemberSource member;
        member.name = section.memberName;
        member.data = section.data;
        writer.AddSection(section.name, SingleMemberArchive(member));
    }
    std::string bytes = writer.Bytes();
    if (!branded) bytes[2] = 1;
    std::string path = workDir + "\\" + fileName;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<std::string> Context::Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(recorderLog);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Context::WaitForOpened(size_t count) const {
    for (DWORD waited = 0; waited < kPatience; waited += kPoll) {
        auto lines = Opened();
        if (lines.size() >= count) return lines;
        Sleep(kPoll);
    }
    throw Failure("the program opened " + std::to_string(Opened().size()) + " addresses, expected " +
                  std::to_string(count));
}

std::vector<std::string> Context::TempFiles(const std::string& suffix) const {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "*" + suffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace driver
