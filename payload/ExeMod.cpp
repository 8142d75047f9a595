#include "payload/ExeMod.h"

#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/Stream.h"

namespace {

// The words exist in our image only in lower case. Reading them through a volatile pointer
// keeps the compiler from folding the upper-casing into constants that would put the real
// words into the image (as string data or as a 32-bit immediate).
const char kStartWordLower[] = "so!#";
const char kEndWordLower[] = "eo!#";

std::string UpperWord(const char* lower) {
    const volatile char* p = lower;
    std::string word(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
        char c = p[i];
        word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return word;
}

// The last 10 bytes are not searched for counted start words.
constexpr size_t kUncountedTail = 10;

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\:/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

const std::string& StartMarker() {
    static const std::string word = UpperWord(kStartWordLower);
    return word;
}

const std::string& EndMarker() {
    static const std::string word = UpperWord(kEndWordLower);
    return word;
}

void TSectionImage::Assign(std::string bytes) {
    bytes_ = std::move(bytes);
    indexed_ = namesIndexed_ = false;
    starts_.clear();
    ends_.clear();
    nameEnds_.clear();
    counted_ = 0;
}

std::string TSectionImage::Release() {
    std::string bytes = std::move(bytes_);
    Assign(std::string());
    return bytes;
}

// One pass over the buffer: the two words share their last three bytes, so finding every
// second byte with memchr and looking around it finds both kinds at once.
void TSectionImage::BuildIndex() const {
    if (indexed_) return;
    const std::string& start = StartMarker();
    const std::string& end = EndMarker();
    const char second = start[1], third = start[2], fourth = start[3];
    const char* base = bytes_.data();
    const size_t size = bytes_.size();
    starts_.clear();
    ends_.clear();
    if (size >= 4) {
        const char* p = base + 1;
        const char* last = base + size - 2;  // a second byte must have two bytes after it
        while (p < last) {
            p = static_cast<const char*>(std::memchr(p, second, static_cast<size_t>(last - p)));
            if (!p) break;
            if (p[1] == third && p[2] == fourth) {
                if (p[-1] == start[0]) starts_.push_back(static_cast<size_t>(p - 1 - base));
                else if (p[-1] == end[0]) ends_.push_back(static_cast<size_t>(p - 1 - base));
                p += 3;
            } else {
                ++p;
            }
        }
    }
    counted_ = 0;
    if (size > kUncountedTail)
        while (counted_ < starts_.size() && starts_[counted_] < size - kUncountedTail) ++counted_;
    indexed_ = true;
}

// Terminators of all counted names in one forward sweep: a terminator found for one start
// word serves every later start word that lies before it.
void TSectionImage::BuildNameEnds() const {
    BuildIndex();
    if (namesIndexed_) return;
    nameEnds_.assign(counted_, std::string::npos);
    const char* base = bytes_.data();
    const size_t size = bytes_.size();
    size_t next = 0;
    bool known = false;  // `next` holds the first terminator at or after some point
    for (size_t k = 0; k < counted_; ++k) {
        size_t from = starts_[k] + 4;
        if (!known || (next != std::string::npos && next < from)) {
            const void* hit = from < size ? std::memchr(base + from, static_cast<unsigned char>(kSectionNameTerminator),
                                                        size - from)
                                          : nullptr;
            next = hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : std::string::npos;
            known = true;
        }
        nameEnds_[k] = next;
    }
    namesIndexed_ = true;
}

int32_t TSectionImage::SectionCount() const {
    BuildIndex();
    return static_cast<int32_t>(counted_);
}

std::string TSectionImage::SectionName(int32_t n) const {
    BuildNameEnds();
    if (n < 1 || static_cast<size_t>(n) > counted_) return std::string();
    size_t from = starts_[static_cast<size_t>(n) - 1] + 4;
    size_t to = nameEnds_[static_cast<size_t>(n) - 1];
    if (to == std::string::npos) return std::string();
    return bytes_.substr(from, to - from);
}

std::string TSectionImage::ReadSection(const std::string& name) const {
    BuildIndex();
    const size_t size = bytes_.size();
    const char* base = bytes_.data();
    // First occurrence of start word + name + terminator: it can only begin at a start word.
    size_t dataStart = std::string::npos;
    for (size_t p : starts_) {
        size_t nameAt = p + 4;
        if (nameAt + name.size() + 1 > size) break;  // later start words lie even further on
        if (std::memcmp(base + nameAt, name.data(), name.size()) == 0 &&
            base[nameAt + name.size()] == kSectionNameTerminator) {
            dataStart = nameAt + name.size() + 1;
            break;
        }
    }
    if (dataStart == std::string::npos) return std::string();
    // First occurrence of end word + name, searched from the start of the buffer as well.
    for (size_t q : ends_) {
        size_t nameAt = q + 4;
        if (nameAt + name.size() > size) break;
        if (std::memcmp(base + nameAt, name.data(), name.size()) == 0)
            return q > dataStart ? bytes_.substr(dataStart, q - dataStart) : std::string();
    }
    return std::string();
}

// ---- the process's image buffer

namespace {

TSectionImage& Image() {
    static TSectionImage image;
    return image;
}

const TSectionImage& LoadedImage() {
    if (Image().Empty()) LoadOwnImage();
    return Image();
}

}  // namespace

const std::string& ImageBuffer() { return Image().Bytes(); }

void LoadOwnImage() { Image().Assign(ReadWholeFile(os::ExeName())); }

void UseImage(std::string bytes) { Image().Assign(std::move(bytes)); }

int32_t SectionCount() { return LoadedImage().SectionCount(); }

std::string SectionName(int32_t n) { return LoadedImage().SectionName(n); }

std::string ReadSection(const std::string& name) { return LoadedImage().ReadSection(name); }

void ExtractSectionToFile(const std::string& name, const std::string& path) {
    std::string data = ReadSection(name);
    if (!data.empty()) SaveBytesToFile(data, path);
}

void SaveBytesToFile(const std::string& data, const std::string& path) {
    if (data.empty()) return;
    // Callers rely on relative paths landing in the program's own folder.
    os::SetCurrentDir(FolderOf(os::ExeName()));
    WriteBytesToFile(data, path);
}

void SaveImageToFile(const std::string& path) { SaveBytesToFile(LoadedImage().Bytes(), path); }

uint8_t HeaderByte(int32_t n) { return os::HeaderByte(n); }

void WriteBytesToFile(const std::string& data, const std::string& path) {
    TFileStream out(path, FileMode::Create);
    out.WriteBuffer(data.data(), data.size());
}

std::string ReadWholeFile(const std::string& path) {
    TFileStream in(path, FileMode::OpenRead, os::Share::DenyNone);
    int64_t size = in.Size();
    if (size < 0) throw EReadError("Stream read error");
    std::string bytes(static_cast<size_t>(size), '\0');
    in.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}
