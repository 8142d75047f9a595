/*
 * Parses text made of bracketed headers and key = value lines into sections, and converts names
 * and splits paths. ReadDescription takes its lines from ReadLines, and Value searches the
 * sections that come out. Nothing is kept between calls; a file that cannot be opened or a
 * malformed line throws driver::Failure.
 */
#include "tests/names/NamesTable.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>

#include "tests/driver/Check.h"

namespace names_test {
namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    // The second search cannot fail once first is found: " a b " gives first 1, last 3, length 3.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::wstring ToWide(UINT page, const std::string& text) {
    if (text.empty()) return L"";
    // Without an output buffer the call only returns the length needed; the explicit input size
    // means no terminator is counted in it.
    int length = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string FromWide(UINT page, const std::wstring& wide) {
    if (wide.empty()) return "";
    int length = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw driver::Failure("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Binary mode leaves the CR of a CR LF end in the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<DescribedSection> ReadDescription(const std::string& path) {
    std::vector<DescribedSection> sections;
    for (const std::string& raw : ReadLines(path)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            sections.push_back({line, {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || sections.empty()) throw driver::Failure("not a description line: " + line);
        // The first equals sign splits the line, so a = b=c gives key a and value b=c; a repeated
        // key keeps its last value.
        sections.back().keys[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
    return sections;
}

std::string Value(const std::vector<DescribedSection>& sections, const std::string& header, const std::string& key) {
    for (const DescribedSection& section : sections) {
        if (section.header != header) continue;
        auto found = section.keys.find(key);
        // The first section with this header decides, even when it lacks the key and a later one
        // has it.
        return found == section.keys.end() ? "" : found->second;
    }
    return "";
}

std::string ThroughAnsi(const std::string& utf8) {
    return FromWide(CP_UTF8, ToWide(CP_ACP, FromWide(CP_ACP, ToWide(CP_UTF8, utf8))));
}

std::string FolderPart(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Without a backslash, npos + 1 wraps to 0 and the whole path comes back.
std::string FilePart(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

unsigned RequestedCodePage() {
    const char* page = std::getenv("TS_WINE_CODEPAGE");
    return page ? static_cast<unsigned>(std::strtoul(page, nullptr, 10)) : 0;
}

}  // namespace names_test
