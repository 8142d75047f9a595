// The floor of any extractor under the same system: writes the files of a list with no
// reading, decoding or checking, as plainly as the system allows (create, write in 1 MiB
// pieces, set the time, close; a file's folders made when it is in another folder than the
// file before it), so that an extractor's time can be set beside it.
// Usage: write-floor.exe LIST DEST   LIST: "SIZE RELATIVE\PATH" a line, UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

void MakeFolders(const std::wstring& path, size_t from) {
    for (size_t i = path.find(L'\\', from); i != std::wstring::npos; i = path.find(L'\\', i + 1))
        CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    FILE* list = _wfopen(argv[1], L"rb");
    if (!list) return 2;
    const std::wstring dest = argv[2];
    MakeFolders(dest + L"\\", 3);
    std::vector<char> piece(1 << 20, 'x');
    char line[8192];
    int files = 0;
    const DWORD start = GetTickCount();
    std::wstring folder;
    while (std::fgets(line, sizeof line, list)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t space = text.find(' ');
        if (space == std::string::npos) continue;
        unsigned long long left = std::stoull(text.substr(0, space));
        const std::wstring path = dest + L"\\" + Wide(text.substr(space + 1));
        if (path.compare(0, path.rfind(L'\\') + 1, folder) != 0) {
            folder = path.substr(0, path.rfind(L'\\') + 1);
            MakeFolders(path, dest.size() + 1);
        }
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        while (left > 0) {
            const DWORD size = left > piece.size() ? static_cast<DWORD>(piece.size()) : static_cast<DWORD>(left);
            DWORD written = 0;
            if (!WriteFile(file, piece.data(), size, &written, nullptr) || written != size) return 1;
            left -= size;
        }
        const FILETIME time = {0x2a69c000, 0x01d9f0c6};
        SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
        ++files;
    }
    std::fclose(list);
    std::fprintf(stderr, "%d files in %lu ms\n", files, GetTickCount() - start);
    return 0;
}
