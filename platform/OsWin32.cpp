// Win32 implementation of the operating-system layer, for the product.
#include "platform/Os.h"

#include <windows.h>

#include <algorithm>

#include "platform/Exceptions.h"

namespace os {

std::string NativePath(const std::string& path) { return path; }

namespace {

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

DWORD ShareFlags(Share share) {
    switch (share) {
        case Share::DenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
        case Share::DenyWrite: return FILE_SHARE_READ;
        case Share::Exclusive: return 0;
    }
    return 0;
}

// The error code is taken before anything else runs: the operands of the concatenation are
// evaluated in no fixed order, and the allocations among them may touch the thread's last error.
std::string Failure(const char* verb, const std::string& path) {
    const DWORD code = GetLastError();
    return std::string("Cannot ") + verb + " file \"" + path + "\". " + ErrorText(code);
}

intptr_t OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

}  // namespace

File::~File() { Close(); }
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

File File::OpenRead(const std::string& path, Share share) {
    intptr_t h = OpenHandle(path, GENERIC_READ, ShareFlags(share), OPEN_EXISTING);
    if (h == kNoHandle) throw EFOpenError(Failure("open", path));
    return File(h);
}

File File::OpenReadWrite(const std::string& path, Share share) {
    intptr_t h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, ShareFlags(share), OPEN_EXISTING);
    if (h == kNoHandle) throw EFOpenError(Failure("open", path));
    return File(h);
}

File File::Create(const std::string& path) {
    intptr_t h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (h == kNoHandle) throw EFCreateError(Failure("create", path));
    return File(h);
}

size_t File::Read(void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD got = 0;
        if (!ReadFile(H(handle_), static_cast<char*>(buffer) + done, chunk, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

size_t File::Write(const void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD put = 0;
        if (!WriteFile(H(handle_), static_cast<const char*>(buffer) + done, chunk, &put, nullptr) || put == 0) break;
        done += put;
    }
    return done;
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(H(handle_), distance, &result, method)) return -1;
    return result.QuadPart;
}

int64_t File::Size() {
    LARGE_INTEGER size;
    return GetFileSizeEx(H(handle_), &size) ? size.QuadPart : -1;
}

bool File::SetLastWriteTimeDos(uint32_t dosDateTime) {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(HIWORD(dosDateTime), LOWORD(dosDateTime), &local)) return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    return SetFileTime(H(handle_), nullptr, nullptr, &utc) != 0;
}

void File::Close() noexcept {
    if (handle_ != kNoHandle) {
        CloseHandle(H(handle_));
        handle_ = kNoHandle;
    }
}

MappedFile::~MappedFile() { Close(); }
MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}
MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

MappedFile MappedFile::OpenRead(const std::string& path) {
    File file = File::OpenRead(path, Share::DenyNone);
    const int64_t size = file.Size();
    if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX) throw EReadError("Stream read error");
    MappedFile mapped;
    if (size == 0) return mapped;  // the system maps no empty file
    // The view keeps the mapping and the file open; both handles can go at once.
    HANDLE mapping = CreateFileMappingA(H(file.handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) throw EReadError("Cannot map file \"" + path + "\". " + ErrorText(GetLastError()));
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD error = GetLastError();
    CloseHandle(mapping);
    if (!view) throw EReadError("Cannot map file \"" + path + "\". " + ErrorText(error));
    mapped.data_ = static_cast<const char*>(view);
    mapped.size_ = static_cast<size_t>(size);
    return mapped;
}

void MappedFile::Close() noexcept {
    if (data_) UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }
bool RenameFile(const std::string& from, const std::string& to) { return MoveFileA(from.c_str(), to.c_str()) != 0; }
bool MoveReplacing(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

uint32_t GetAttributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool SetAttributes(const std::string& path, uint32_t attributes) {
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool GetLastWriteTimeDos(const std::string& path, uint32_t& dosDateTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME local;
    WORD date, time;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    dosDateTime = (static_cast<uint32_t>(date) << 16) | time;
    return true;
}

bool MakeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }
std::vector<DirEntry> ListDirectory(const std::string& path) {
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAA data;
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
    HANDLE find = FindFirstFileA((pattern + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

bool SetCurrentDir(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) != 0; }

std::string CurrentDir() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

int64_t FreeBytes(int drive) {
    ULARGE_INTEGER available;
    BOOL ok;
    if (drive <= 0) {
        ok = GetDiskFreeSpaceExA(nullptr, &available, nullptr, nullptr);
    } else {
        char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', 0};
        ok = GetDiskFreeSpaceExA(root, &available, nullptr, nullptr);
    }
    return ok ? static_cast<int64_t>(available.QuadPart) : -1;
}

std::string TempPath() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

std::string MakeTempFile(const std::string& folder, const std::string& prefix) {
    char buffer[MAX_PATH + 1];
    if (GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, buffer) == 0) return std::string();
    return buffer;
}

uint32_t LastError() { return GetLastError(); }

std::string ErrorText(uint32_t code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!result.empty() && (static_cast<unsigned char>(result.back()) <= ' ' || result.back() == '.'))
        result.pop_back();
    return result;
}

std::string ExeName() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

uint8_t HeaderByte(int n) {
    if (n < 1) return 0;
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
    return base[n - 1];
}

std::string WindowsDirectory() {
    char buffer[256];
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

uint32_t TickCount() { return GetTickCount(); }
void Relinquish() { Sleep(0); }

}  // namespace os
