/*
 * Builds test packages from the runtime under test and reads back what a run left behind:
 * addresses in the recorder's log and files in the temporary folder. A package is the runtime's
 * own bytes with one-member archives added as sections, written to the work folder. The log is
 * read afresh at each look, so waiting for addresses is repeated polling with no state kept
 * between looks.
 */
#include "tests/driver/Context.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
    // The unbranded package differs from the branded one in this third byte alone, changed after
    // the sections are in place.
    if (!branded) bytes[2] = 1;
    std::string path = workDir + "\\" + fileName;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The recorder's lines are "creation time<TAB>address", in the order the recorders got to
// the file: sorted, they are in the order the program started them. A line still being
// written (no line end yet) is not counted.
std::vector<std::string> Context::Opened() const {
    std::ifstream in(recorderLog, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start) lines.push_back(text.substr(start, end - start));
    // Sorting has to come before the next step, which cuts off the time it sorts by. A line
    // without a tab stays whole: npos + 1 wraps to 0, so nothing is erased.
    std::sort(lines.begin(), lines.end());
    for (std::string& line : lines) line.erase(0, line.find('\t') + 1);
    return lines;
}

std::vector<std::string> Context::WaitForOpened(size_t count) const {
    for (DWORD waited = 0; waited < kPatience; waited += kPoll) {
        auto lines = Opened();
        if (lines.size() >= count) return lines;
        Sleep(kPoll);
    }
    // The log is read once more here, so the count told is the latest one.
    throw Failure("the program opened " + std::to_string(Opened().size()) + " addresses, expected " +
                  std::to_string(count));
}

std::vector<std::string> Context::TempFiles(const std::string& suffix) const {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // GetTempPathA ends the folder with a backslash, so the pattern needs no separator of its own.
    HANDLE search = FindFirstFileA((std::string(folder) + "*" + suffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first match, so it is stored before the next is
    // asked for.
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace driver
