// The operating-system layer: every file and process operation of the portable core goes
// through here. Paths are 8-bit strings with backslash separators; the POSIX build maps
// each backslash to '/', so the same logic and tests run natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;

enum class Share { DenyNone, DenyWrite, Exclusive };
enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

// An open file handle; move-only, closed by the destructor.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Existing file for reading. Raises EFOpenError naming the file.
    static File OpenRead(const std::string& path, Share share);
    // Existing file for reading and writing. Raises EFOpenError.
    static File OpenReadWrite(const std::string& path, Share share);
    // New or truncated file for reading and writing, shared with nobody. Raises EFCreateError.
    static File Create(const std::string& path);
    // A new file where none stands, for reading and writing, shared with nobody; closed when
    // a file or folder stands there or it cannot be made. Asking first whether one stands
    // would look the name up twice, and a name that is not there can cost a scan of its folder.
    static File CreateNew(const std::string& path);
    // An existing folder, for questions about it and its volume; closed when it cannot be opened.
    static File OpenFolder(const std::string& path) noexcept;

    bool IsOpen() const noexcept { return handle_ != kNoHandle; }
    size_t Read(void* buffer, size_t count);          // bytes delivered; 0 at the end
    size_t Write(const void* buffer, size_t count);   // bytes taken
    int64_t Seek(int64_t offset, SeekOrigin origin);  // new position, -1 on failure
    int64_t Size();
    bool SetLastWriteTimeDos(uint32_t dosDateTime);   // MS-DOS packed local time
    bool SetAttributes(uint32_t attributes);          // as os::SetAttributes, through the open file
    int64_t VolumeFreeBytes();                        // free to this user on the file's volume; -1 unknown
    void Close() noexcept;

private:
    friend class MappedFile;
    static constexpr intptr_t kNoHandle = -1;
    explicit File(intptr_t handle) : handle_(handle) {}
    intptr_t handle_ = kNoHandle;
};

// A whole file mapped read-only into memory; move-only, unmapped by the destructor. Pages come
// from the file as they are touched, so a large file costs address space, not private memory.
// A file is opened deny-none; the running program's own deny-write (OpenRunningProgram).
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(MappedFile&& other) noexcept
        : file_(std::move(other.file_)), data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)) {}
    MappedFile& operator=(MappedFile&& other) noexcept {
        if (this != &other) {
            Close();
            file_ = std::move(other.file_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Raises EFOpenError naming the file when it cannot be opened, EReadError when it cannot be
    // mapped. An empty file gives an empty view.
    static MappedFile OpenRead(const std::string& path);
    // The running program's own file, opened by the name the system holds for it, so that
    // others can read it but neither write nor cut it while the program runs.
    static MappedFile OpenRunningProgram();

    std::string_view View() const noexcept { return {data_, size_}; }
    // Copies `count` bytes of the view from `offset` into `buffer` by reading the file: for a
    // long stretch that costs less than touching each page of the view (every new page is a
    // fault). Safe from two threads at once. Raises EReadError when the file gives fewer.
    void ReadAt(uint64_t offset, void* buffer, size_t count) const;
    void Close() noexcept;

private:
    static MappedFile Map(File file, const std::string& path);
    File file_;
    const char* data_ = nullptr;
    size_t size_ = 0;
};

bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);   // fails when `to` exists
bool MoveReplacing(const std::string& from, const std::string& to);  // moves over an existing `to`
bool FileExists(const std::string& path);                          // a file, not a folder
bool DirectoryExists(const std::string& path);
uint32_t GetAttributes(const std::string& path);                   // kInvalidAttributes if none
bool SetAttributes(const std::string& path, uint32_t attributes);
bool GetLastWriteTimeDos(const std::string& path, uint32_t& dosDateTime);
bool MakeDirectory(const std::string& path);                       // one level
bool RemoveFolder(const std::string& path);                        // an empty one
struct DirEntry {
    std::string name;
    bool isDirectory;     // also a link to a folder
    bool isLink = false;  // a symbolic link or another kind of redirection (a junction)
};
// The entries of a folder without "." and "..", sorted by name (byte order).
std::vector<DirEntry> ListDirectory(const std::string& path);
// The full path with every link resolved; empty when it cannot be resolved (a link that
// leads nowhere or round in a loop).
std::string RealPath(const std::string& path);
bool SetCurrentDir(const std::string& path);
std::string CurrentDir();
// `path` made full as the system makes it at this moment: against the current folder, a
// drive-relative one (C:foo, C:) against that drive's current folder, a rooted one (\foo)
// against the current drive. Raises as the program's conversions do (TextEncoding.h).
std::string FullPath(const std::string& path);
// Free bytes available to the caller on drive `drive` (1 = A:, 0 = current drive), -1 if unknown.
int64_t FreeBytes(int drive);

std::string TempPath();  // the system temporary folder, with its final backslash
// Makes a new empty, uniquely named file prefix+hex+".tmp" in `folder`; empty on failure.
std::string MakeTempFile(const std::string& folder, const std::string& prefix);
uint32_t LastError();
std::string ErrorText(uint32_t code);  // the system's text for an error code

std::string ExeName();       // full path of the running program's file
uint8_t HeaderByte(int n);   // byte n (1-based) of the running module as mapped in memory
std::string WindowsDirectory();  // empty when unknown
// True when the file system takes the two names for one: letter case ignored as the system
// does it (ordinal, one character at a time, beyond ASCII: é and É, Ж and ж, but not ß and SS).
bool SameFileName(const std::string& a, const std::string& b);
// True when both names open one and the same existing file, whatever their spelling (letter
// case, a short name, a link).
bool SameFile(const std::string& a, const std::string& b);
uint32_t TickCount();
void Relinquish();       // give up the rest of the time slice (a zero-length sleep)
// Runs `here` on this thread while `there` runs on another, and returns when both have ended;
// one after the other when no thread can be started. Neither may throw.
void RunTogether(const std::function<void()>& here, const std::function<void()>& there);

// The path as the host file system spells it.
std::string NativePath(const std::string& path);

}  // namespace os
