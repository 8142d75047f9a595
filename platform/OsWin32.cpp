// Win32 implementation of the operating-system layer, for the product. Every name crosses to
// the system through the wide (UTF-16) calls, converted from and to the program's UTF-8
// (TextEncoding.h), so any name the system allows reaches it whole, and no name it gives back
// is ever approximated.
#include "platform/Os.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"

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

// Below this many characters every call takes a path as it stands (a folder's limit is the
// file limit less room for an 8.3 name).
constexpr size_t kClassicFolderLimit = MAX_PATH - 12;

bool IsFullDrivePath(const std::wstring& path) {
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
}
bool IsNetworkPath(const std::wstring& path) {
    return path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
}

// The name as the system's calls take it. A full path past the classic limit goes in the
// \\?\ form (\\?\UNC\ for a network path), which the system takes up to 32,767 characters
// whatever the machine's long-path setting; that form skips the system's clean-up, so the
// path is made full and clean first. Shorter and relative paths go as they are.
std::wstring LongForm(std::wstring wide) {
    if (wide.size() < kClassicFolderLimit || !(IsFullDrivePath(wide) || IsNetworkPath(wide))) return wide;
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (n == 0 || n >= needed) return wide;
    full.resize(n);
    if (IsNetworkPath(full)) return L"\\\\?\\UNC\\" + full.substr(2);
    return IsFullDrivePath(full) ? L"\\\\?\\" + full : full;
}

// A name that is not UTF-8 goes as an empty one, which every call refuses: never as a
// look-alike of another.
std::wstring SystemName(const std::string& path) {
    std::wstring wide;
    if (!text::WidenName(path, wide)) return std::wstring();
    return LongForm(std::move(wide));
}

// A system call's text in a buffer that grows until it fits; `call` returns the length as the
// system's calls of this kind do (the size needed when the buffer is too small, 0 on failure).
using TextCall = DWORD (*)(wchar_t* buffer, DWORD size);
std::string SystemText(TextCall call) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) return text::Narrow(std::wstring_view(buffer.data(), n));
        buffer.assign(static_cast<size_t>(n) + 1, L'\0');
    }
    return std::string();
}

intptr_t OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = CreateFileW(SystemName(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

// The system's module name grows past MAX_PATH only by truncation: a full buffer means retry.
std::wstring ModuleFileName() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.assign(buffer.size() * 8, L'\0');
    }
    return std::wstring();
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

File File::CreateNew(const std::string& path) {
    return File(OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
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

File File::OpenFolder(const std::string& path) noexcept {
    HANDLE handle = CreateFileW(SystemName(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<intptr_t>(handle));
}

int64_t File::VolumeFreeBytes() {
    IO_STATUS_BLOCK status;
    FILE_FS_FULL_SIZE_INFORMATION size;
    if (NtQueryVolumeInformationFile(H(handle_), &status, &size, sizeof size, FileFsFullSizeInformation) != 0)
        return -1;
    return size.CallerAvailableAllocationUnits.QuadPart * size.SectorsPerAllocationUnit * size.BytesPerSector;
}

bool File::SetAttributes(uint32_t attributes) {
    FILE_BASIC_INFO info{};  // times of zero stay as they are
    info.FileAttributes = attributes | FILE_ATTRIBUTE_NORMAL;  // zero would mean "unchanged"
    return SetFileInformationByHandle(H(handle_), FileBasicInfo, &info, sizeof info) != 0;
}

void File::Close() noexcept {
    if (handle_ != kNoHandle) {
        CloseHandle(H(handle_));
        handle_ = kNoHandle;
    }
}


MappedFile MappedFile::OpenRead(const std::string& path) {
    return Map(File::OpenRead(path, Share::DenyNone), path);
}

MappedFile MappedFile::OpenRunningProgram() {
    const std::wstring name = ModuleFileName();
    // Nobody may write or cut the package while it runs: what was checked at start stays
    // what is extracted. The system itself holds the file only for reading.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        throw EFOpenError("Cannot open file \"" + text::NarrowForDisplay(name) + "\". " + ErrorText(code));
    }
    return Map(File(reinterpret_cast<intptr_t>(h)), text::NarrowForDisplay(name));
}

MappedFile MappedFile::Map(File file, const std::string& path) {
    const int64_t size = file.Size();
    if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX) throw EReadError("Stream read error");
    MappedFile mapped;
    if (size == 0) return mapped;  // the system maps no empty file
    // The view keeps the mapping open; the file stays open for ReadAt.
    HANDLE mapping = CreateFileMappingW(H(file.handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) throw EReadError("Cannot map file \"" + path + "\". " + ErrorText(GetLastError()));
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD error = GetLastError();
    CloseHandle(mapping);
    if (!view) throw EReadError("Cannot map file \"" + path + "\". " + ErrorText(error));
    mapped.data_ = static_cast<const char*>(view);
    mapped.size_ = static_cast<size_t>(size);
    mapped.file_ = std::move(file);
    return mapped;
}

void MappedFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    size_t done = 0;
    while (done < count) {
        // An offset of its own for each read: no shared file position, so two threads may read.
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD got = 0;
        if (!ReadFile(H(file_.handle_), static_cast<char*>(buffer) + done, chunk, &got, &at) || got == 0)
            throw EReadError("Stream read error");
        done += got;
    }
}

void MappedFile::Close() noexcept {
    file_.Close();
    if (data_) UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(SystemName(path).c_str()) != 0; }
bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileExW(SystemName(from).c_str(), SystemName(to).c_str(), 0) != 0;
}
bool MoveReplacing(const std::string& from, const std::string& to) {
    return MoveFileExW(SystemName(from).c_str(), SystemName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool FileExists(const std::string& path) {
    DWORD a = GetAttributes(path);
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
    DWORD a = GetAttributes(path);
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

uint32_t GetAttributes(const std::string& path) { return GetFileAttributesW(SystemName(path).c_str()); }
bool SetAttributes(const std::string& path, uint32_t attributes) {
    return SetFileAttributesW(SystemName(path).c_str(), attributes) != 0;
}

bool GetLastWriteTimeDos(const std::string& path, uint32_t& dosDateTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemName(path).c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME local;
    WORD date, time;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    dosDateTime = (static_cast<uint32_t>(date) << 16) | time;
    return true;
}

bool MakeDirectory(const std::string& path) { return CreateDirectoryW(SystemName(path).c_str(), nullptr) != 0; }
bool RemoveFolder(const std::string& path) { return RemoveDirectoryW(SystemName(path).c_str()) != 0; }
std::vector<DirEntry> ListDirectory(const std::string& path) {
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAW data;
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern += '\\';
    HANDLE find = FindFirstFileW(SystemName(pattern + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        std::string name = text::Narrow(data.cFileName);
        if (name == "." || name == "..") continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

std::string RealPath(const std::string& path) {
    const std::wstring name = SystemName(path);
    HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::wstring real(MAX_PATH + 1, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    if (n >= real.size()) {
        real.assign(static_cast<size_t>(n) + 1, L'\0');
        n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= real.size()) return std::string();
    real.resize(n);
    if (real.compare(0, 8, L"\\\\?\\UNC\\") == 0) real = L"\\\\" + real.substr(8);
    else if (real.compare(0, 4, L"\\\\?\\") == 0) real = real.substr(4);
    return text::Narrow(real);
}

// The current folder is never given in the \\?\ form: relative names would then skip the
// system's clean-up. Past the classic limit the system refuses it, which callers learn.
bool SetCurrentDir(const std::string& path) {
    std::wstring wide;
    return text::WidenName(path, wide) && SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::string CurrentDir() {
    return SystemText([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

std::string FullPath(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !text::WidenName(path, wide)) return path;
    std::wstring full(MAX_PATH + 1, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return path;
        if (n < full.size()) return text::Narrow(std::wstring_view(full.data(), n));
        full.assign(static_cast<size_t>(n) + 1, L'\0');
    }
    return path;
}

int64_t FreeBytes(int drive) {
    // The drive's root is opened once and kept: asking through an open folder costs a
    // fraction of GetDiskFreeSpaceEx, which opens the root for every question.
    if (drive >= 1 && drive <= 26) {
        static File roots[26];
        File& root = roots[drive - 1];
        if (!root.IsOpen()) root = File::OpenFolder(std::string(1, static_cast<char>('A' + drive - 1)) + ":\\");
        const int64_t bytes = root.IsOpen() ? root.VolumeFreeBytes() : -1;
        if (bytes >= 0) return bytes;
    }
    ULARGE_INTEGER available;
    BOOL ok;
    if (drive <= 0) {
        ok = GetDiskFreeSpaceExW(nullptr, &available, nullptr, nullptr);
    } else {
        wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\\', 0};
        ok = GetDiskFreeSpaceExW(root, &available, nullptr, nullptr);
    }
    return ok ? static_cast<int64_t>(available.QuadPart) : -1;
}

std::string TempPath() {
    return SystemText([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

namespace {

// The system's naming for a folder too long for its call: the prefix's first three characters,
// a hexadecimal number from 1 to FFFF and ".tmp", made new (never over a file that is there).
std::string MakeTempFileInLongFolder(std::wstring folder, const std::wstring& prefix) {
    if (folder.back() != L'\\') folder += L'\\';
    folder += prefix.substr(0, 3);
    const DWORD start = GetTickCount();
    for (DWORD i = 0; i < 0x10000; ++i) {
        DWORD unique = (start + i) & 0xFFFF;
        if (unique == 0) continue;
        std::wstring hex;
        for (; unique; unique >>= 4) hex.insert(hex.begin(), L"0123456789ABCDEF"[unique & 15]);
        const std::wstring name = folder + hex + L".tmp";
        HANDLE h = CreateFileW(LongForm(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return text::Narrow(name);
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::string();
}

}  // namespace

std::string MakeTempFile(const std::string& folder, const std::string& prefix) {
    // The system's call writes up to MAX_PATH characters and is made for folders that leave
    // room for its name (Wine 8 writes past the buffer for a longer one).
    std::wstring wideFolder;
    if (!text::WidenName(folder, wideFolder)) return std::string();
    if (wideFolder.size() > MAX_PATH - 14) return MakeTempFileInLongFolder(wideFolder, text::Widen(prefix));
    wchar_t buffer[MAX_PATH + 1];
    if (GetTempFileNameW(wideFolder.c_str(), text::Widen(prefix).c_str(), 0, buffer) == 0) return std::string();
    return text::Narrow(buffer);
}

uint32_t LastError() { return GetLastError(); }

std::string ErrorText(uint32_t code) {
    wchar_t* wide = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string result = n ? text::NarrowForDisplay(std::wstring_view(wide, n)) : std::string();
    if (wide) LocalFree(wide);
    while (!result.empty() && (static_cast<unsigned char>(result.back()) <= ' ' || result.back() == '.'))
        result.pop_back();
    return result;
}

std::string ExeName() { return text::Narrow(ModuleFileName()); }

uint8_t HeaderByte(int n) {
    if (n < 1) return 0;
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    return base[n - 1];
}

std::string WindowsDirectory() {
    return SystemText([](wchar_t* buffer, DWORD size) -> DWORD { return GetWindowsDirectoryW(buffer, size); });
}

bool SameFileName(const std::string& a, const std::string& b) {
    const std::wstring wa = text::Widen(a), wb = text::Widen(b);
    return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* names[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const std::wstring name = SystemName(*names[i]);
        HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const BOOL ok = GetFileInformationByHandle(h, &info[i]);
        CloseHandle(h);
        if (!ok) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

uint32_t TickCount() { return GetTickCount(); }
void Relinquish() { Sleep(0); }

void RunTogether(const std::function<void()>& here, const std::function<void()>& there) {
    auto start = [](void* work) -> DWORD {
        (*static_cast<const std::function<void()>*>(work))();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 64 * 1024, start, const_cast<std::function<void()>*>(&there),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    here();
    if (!thread) {
        there();
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace os
