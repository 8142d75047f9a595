// POSIX implementation of the operating-system layer, for the native build and its tests.
#include "platform/Os.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>
#include <wctype.h>
#include <locale.h>

#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"

namespace os {

// Works byte by byte, which is sound for UTF-8, whose longer sequences never contain the byte of a
// backslash. A path that already has slashes comes back unchanged, so mapping one twice does no
// harm; ListDirectory relies on that when it hands its mapped names to DirectoryExists.
std::string NativePath(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

namespace {

int ToFd(intptr_t h) { return static_cast<int>(h); }

// Takes the reason from errno, so it must be called before another system call can overwrite that
// value.
std::string OpenFailure(const char* verb, const std::string& path) {
    return std::string("Cannot ") + verb + " file \"" + path + "\". " + std::strerror(errno);
}

}  // namespace

File::~File() { Close(); }
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
// The source gives up its handle, so that just one destructor closes the descriptor. Without the
// self-check, assigning a File to itself would close it and leave it empty.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

File File::OpenRead(const std::string& path, Share) {
    int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(OpenFailure("open", path));
    struct stat st;
    // POSIX lets a folder be opened for reading, so that case is caught here.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // fstat has succeeded and left no error of its own; setting errno gives the message its
        // reason.
        errno = EISDIR;
        throw EFOpenError(OpenFailure("open", path));
    }
    return File(fd);
}

File File::OpenReadWrite(const std::string& path, Share) {
    int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(OpenFailure("open", path));
    return File(fd);
}

File File::CreateNew(const std::string& path) {
    // O_EXCL together with O_CREAT makes the test for an existing name and the creation a single
    // step. A symbolic link at that name counts as existing, even when it leads nowhere.
    const int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd < 0 ? File() : File(fd);
}

File File::Create(const std::string& path) {
    int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EFCreateError(OpenFailure("create", path));
    return File(fd);
}

size_t File::Read(void* buffer, size_t count) {
    size_t done = 0;
    // One read may deliver less than asked, so the loop goes on until the buffer is full or
    // nothing more comes. With 60 bytes left and 100 asked for, the first pass gets 60, the second
    // 0, and the result is 60. An error ends the loop as the end of the file does, and the bytes
    // already read are still counted.
    while (done < count) {
        ssize_t n = ::read(ToFd(handle_), static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t File::Write(const void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(ToFd(handle_), static_cast<const char*>(buffer) + done, count - done);
        // A signal interrupted the call before anything was written; trying again loses nothing.
        // Any other failure ends the loop, and a result below count tells the caller.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(ToFd(handle_), static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::Size() {
    struct stat st;
    if (fstat(ToFd(handle_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Unpacks the two 16-bit halves: date above, time below. For 0x58656DAF the time half 0x6DAF gives
// hour 13, minute 45 and 15 * 2 = 30 seconds; the date half 0x5865 gives year 44 + 80 = 124 (2024
// for struct tm), month 3 - 1 = 2 (March) and day 5.
static time_t DosToTime(uint32_t dos) {
    struct tm t {};
    t.tm_sec = static_cast<int>((dos & 0x1F) * 2);
    t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    t.tm_mon = static_cast<int>(((dos >> 21) & 0x0F)) - 1;
    t.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    // The packed value does not say whether summer time applies; -1 lets mktime decide from the
    // local time zone.
    t.tm_isdst = -1;
    return mktime(&t);
}

bool File::SetLastWriteTimeDos(uint32_t dosDateTime) {
    time_t when = DosToTime(dosDateTime);
    if (when == static_cast<time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    // futimens takes the access time first and the modification time second; both get the same
    // moment.
    times[1] = times[0];
    return futimens(ToFd(handle_), times) == 0;
}

File File::OpenFolder(const std::string& path) noexcept {
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? File() : File(fd);
}

int64_t File::VolumeFreeBytes() {
    struct statvfs s;
    if (fstatvfs(ToFd(handle_), &s) != 0) return -1;
    // f_bavail leaves out the blocks reserved for the superuser, and it is counted in units of
    // f_frsize: 1000 blocks of 4096 bytes give 4,096,000.
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

bool File::SetAttributes(uint32_t attributes) {
    struct stat st;
    if (fstat(ToFd(handle_), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bit from owner, group and others, while clearing it gives back the
    // owner's alone: 0664 becomes 0444 and then 0644. The other attribute bits have no counterpart
    // here and are ignored.
    mode = (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
    return fchmod(ToFd(handle_), mode) == 0;
}

void File::Close() noexcept {
    // Resetting the handle makes a second Close do nothing, so the destructor can follow an
    // explicit call.
    if (handle_ != kNoHandle) {
        ::close(ToFd(handle_));
        handle_ = kNoHandle;
    }
}


// The result is filled in after mmap has succeeded; if anything raises before that, the local File
// closes the descriptor on the way out. An empty file yields an object with neither view nor open
// file.
MappedFile MappedFile::OpenRead(const std::string& path) {
    File file = File::OpenRead(path, Share::DenyNone);
    const int64_t size = file.Size();
    if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX) throw EReadError("Stream read error");
    MappedFile mapped;
    if (size == 0) return mapped;  // mmap refuses a length of 0
    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, ToFd(file.handle_), 0);
    if (view == MAP_FAILED) throw EReadError("Cannot map file \"" + path + "\". " + std::strerror(errno));
    mapped.data_ = static_cast<const char*>(view);
    mapped.size_ = static_cast<size_t>(size);
    // The mapping would outlive its descriptor, but ReadAt needs the file open.
    mapped.file_ = std::move(file);
    return mapped;
}

MappedFile MappedFile::OpenRunningProgram() { return OpenRead(ExeName()); }

void MappedFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
    size_t done = 0;
    while (done < count) {
        // pread takes its own offset and leaves the file position alone, so two threads reading at
        // once do not disturb each other.
        const ssize_t n = ::pread(ToFd(file_.handle_), static_cast<char*>(buffer) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // The end of the file counts as a failure here, unlike in File::Read. The buffer may
        // already hold part of the data when this raises.
        if (n <= 0) throw EReadError("Stream read error");
        done += static_cast<size_t>(n);
    }
}

void MappedFile::Close() noexcept {
    file_.Close();
    // A mapping does not depend on the descriptor, so the file may be closed first. Clearing both
    // fields afterwards keeps a second Close from unmapping again.
    if (data_) munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

bool RemoveFile(const std::string& path) {
    std::string p = NativePath(path);
    struct stat st;
    // stat follows links but unlink removes the link itself: a link to a folder is refused here,
    // and one to a file goes without touching its target.
    if (stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A read-only file cannot be deleted on Windows; keep that rule here.
    if ((st.st_mode & S_IWUSR) == 0) return false;
    return ::unlink(p.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    std::string t = NativePath(to);
    // rename would silently replace an existing file, hence this look at the target first.
    if (::access(t.c_str(), F_OK) == 0) return false;
    return ::rename(NativePath(from).c_str(), t.c_str()) == 0;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
    // Replaces the target in one step, but fails when the two paths lie on different file systems.
    return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t GetAttributes(const std::string& path) {
    struct stat st;
    if (path.empty() || stat(NativePath(path).c_str(), &st) != 0) return kInvalidAttributes;
    // Hidden and system are not reported. An ordinary file without the owner's write bit gives
    // 0x20 | 0x01 = 0x21.
    uint32_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0) a |= kAttrReadOnly;
    return a;
}

bool SetAttributes(const std::string& path, uint32_t attributes) {
    std::string p = NativePath(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
    return chmod(p.c_str(), mode) == 0;
}

bool GetLastWriteTimeDos(const std::string& path, uint32_t& dosDateTime) {
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) return false;
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    // The packed year counts from 1980 and cannot hold an earlier one; dosDateTime is then left as
    // it was.
    if (t.tm_year < 80) return false;
    // The reverse of DosToTime. Seconds are kept in steps of two, so 31 is stored as 15 and reads
    // back as 30.
    dosDateTime = (static_cast<uint32_t>(t.tm_year - 80) << 25) | (static_cast<uint32_t>(t.tm_mon + 1) << 21) |
                  (static_cast<uint32_t>(t.tm_mday) << 16) | (static_cast<uint32_t>(t.tm_hour) << 11) |
                  (static_cast<uint32_t>(t.tm_min) << 5) | static_cast<uint32_t>(t.tm_sec / 2);
    return true;
}

bool MakeDirectory(const std::string& path) { return ::mkdir(NativePath(path).c_str(), 0755) == 0; }
bool RemoveFolder(const std::string& path) { return ::rmdir(NativePath(path).c_str()) == 0; }

std::vector<DirEntry> ListDirectory(const std::string& path) {
    std::vector<DirEntry> entries;
    std::string folder = NativePath(path);
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without entries.
    if (!dir) return entries;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat link;
        // lstat looks at the link itself, whereas DirectoryExists follows it, so a link to a
        // folder has both flags set and a dangling one has isLink alone.
        const bool isLink = ::lstat((folder + "/" + name).c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        entries.push_back({name, DirectoryExists(folder + "/" + name), isLink});
    }
    closedir(dir);
    // readdir promises no order; sorting makes the result repeatable. By bytes, "B" comes before
    // "a".
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(NativePath(path).c_str(), nullptr);
    if (!real) return std::string();
    std::string result(real);
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    std::free(real);
    return result;
}

bool SetCurrentDir(const std::string& path) { return !path.empty() && ::chdir(NativePath(path).c_str()) == 0; }

std::string CurrentDir() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string FullPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return path;
    // The parts are joined without tidying: "../x" in /a becomes "/a/../x".
    return CurrentDir() + "/" + path;
}

int64_t FreeBytes(int drive) {
    (void)drive;  // one file system: every drive is the current one
    struct statvfs s;
    if (statvfs(".", &s) != 0) return -1;
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

std::string TempPath() {
    const char* t = getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset, which also keeps back() below from meeting
    // an empty string.
    std::string p = (t && *t) ? t : "/tmp";
    if (p.back() != '/' && p.back() != '\\') p += '/';
    return p;
}

std::string MakeTempFile(const std::string& folder, const std::string& prefix) {
    std::string pattern = NativePath(folder);
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += prefix + "XXXXXX";
    pattern += ".tmp";
    std::string buffer = pattern;
    // mkstemps replaces the six X's in place and creates the file; 4 is the length of ".tmp",
    // which must follow them directly. The file stays after the descriptor is closed, and so keeps
    // its name taken.
    int fd = mkstemps(buffer.data(), 4);
    if (fd < 0) return std::string();
    ::close(fd);
    return buffer;
}

// Meaningful just after a failed call, since later calls may change errno.
uint32_t LastError() { return static_cast<uint32_t>(errno); }
std::string ErrorText(uint32_t code) { return std::strerror(static_cast<int>(code)); }

std::string ExeName() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the length must come from its result.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

uint8_t HeaderByte(int n) {
    // The native build is not a mapped PE image: read the file's own header instead.
    if (n < 1) return 0;
    unsigned char b = 0;
    int fd = ::open(ExeName().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // n counts from 1 and file offsets from 0. A failed read gives 0, as does an n below 1.
        if (pread(fd, &b, 1, n - 1) != 1) b = 0;
        ::close(fd);
    }
    return b;
}

std::string WindowsDirectory() { return std::string(); }

namespace {

// The code points of UTF-8 text; false for bytes that are not UTF-8.
bool CodePoints(const std::string& text, std::wstring& out) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // Rejects a stray continuation byte and a sequence cut off by the end of the text.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
        // The mask keeps the lead byte's payload: 0x1F for one extra byte, 0x0F for two, 0x07 for
        // three. For é (C3 A9), 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(c));
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

// The stand-in for the system's ordinal comparison: names fold each character to its simple
// upper case (the C library's Unicode tables); bytes that are not UTF-8 fold ASCII only.
bool SameFileName(const std::string& a, const std::string& b) {
    // Made once, on the first call, and kept for the life of the program; the process's own locale
    // stays untouched.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::wstring wa, wb;
    // If either name is not UTF-8, both go to the byte comparison, so the two are judged by one
    // rule.
    if (!unicode || !CodePoints(a, wa) || !CodePoints(b, wb))
        return SameText(a, b);
    // Folding maps one character to one, so names of different length cannot match; this is what
    // keeps ß apart from SS.
    if (wa.size() != wb.size()) return false;
    for (size_t i = 0; i < wa.size(); ++i)
        if (towupper_l(static_cast<wint_t>(wa[i]), unicode) != towupper_l(static_cast<wint_t>(wb[i]), unicode)) return false;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    // Inode numbers repeat between file systems, so the device must match too. A name that does
    // not exist matches nothing, not even itself.
    struct stat sa, sb;
    return ::stat(NativePath(a).c_str(), &sa) == 0 && ::stat(NativePath(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint32_t TickCount() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is made in 64 bits and then cut to 32, so the count wraps to 0 about every 49.7
    // days. Unsigned subtraction of two ticks still gives the right interval across one wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void Relinquish() { sched_yield(); }

void RunTogether(const std::function<void()>& here, const std::function<void()>& there) {
    auto start = [](void* work) -> void* {
        (*static_cast<const std::function<void()>*>(work))();
        return nullptr;
    };
    pthread_t thread;
    // The thread gets a pointer to the caller's function object, not a copy; the join below keeps
    // that object alive until the thread has finished. An exception from `here` would skip the
    // join, which is why neither may throw.
    const bool started = pthread_create(&thread, nullptr, start, const_cast<std::function<void()>*>(&there)) == 0;
    here();
    if (!started) {
        there();
        return;
    }
    pthread_join(thread, nullptr);
}

}  // namespace os
