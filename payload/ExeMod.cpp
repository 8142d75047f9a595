#include "payload/ExeMod.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "package/PackageText.h"
#include "package/SectionNameForm.h"
#include "payload/SectionIndex.h"
#include "platform/Exceptions.h"
#include "platform/Os.h"
#include "platform/Stream.h"

namespace {

// The last 10 bytes are not searched for counted start words.
constexpr size_t kUncountedTail = 10;

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\:/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// Names are looked up in ordered maps: a few lookups a run, where a hash table's code and prime
// tables would add 3 KB to the runtime for nothing measurable.
struct TSectionImage::TIndexed {
    std::vector<std::string_view> names, data;
    std::map<std::string_view, size_t> first;  // name -> its first section
};

// Marker positions of a plain package, and the lookups that answer each question as a scan
// from the start of the buffer would.
struct TSectionImage::TScan {
    std::vector<size_t> starts;    // every start word, in buffer order
    std::vector<size_t> ends;      // every end word, in buffer order
    size_t counted = 0;            // leading entries of starts that count
    std::vector<size_t> nameEnds;  // per start: its terminator, npos when none within the bound
    bool lookupsBuilt = false;
    std::map<std::string_view, size_t> firstStart;  // name -> first start carrying it
    std::vector<size_t> endOrder;  // ends ordered by the bytes that follow them (bounded)
    std::vector<size_t> lowest;    // segment tree over endOrder: smallest end position
};

// Names and data are found once, when the names are first asked for: later lookups touch
// nothing of the image itself, so that a run reads the package only where it copies data.
struct TSectionImage::TProgramNames {
    std::vector<std::string> names;
    std::vector<bool> unreadable;
    std::vector<std::string_view> data;                 // each section's, for a readable name
    std::map<std::string_view, size_t> first;  // readable name (in `names`) -> its first section
};

TSectionImage::TSectionImage() = default;
TSectionImage::TSectionImage(std::string bytes) : owned_(std::move(bytes)) {}
TSectionImage::TSectionImage(os::MappedFile file) : mapped_(std::move(file)) {}
TSectionImage::~TSectionImage() = default;

void TSectionImage::Reset() {
    utf8Names_ = false;
    programNames_ = false;
    programNamesRead_.reset();
    indexRead_ = false;
    indexed_.reset();
    scan_.reset();
}

void TSectionImage::Assign(std::string bytes) {
    Reset();
    mapped_.Close();
    owned_ = std::move(bytes);
}

void TSectionImage::Assign(os::MappedFile file) {
    Reset();
    owned_ = std::string();
    mapped_ = std::move(file);
}

std::string TSectionImage::Release() {
    std::string bytes = mapped_.View().empty() ? std::move(owned_) : std::string(mapped_.View());
    Assign(std::string());
    return bytes;
}

std::string_view TSectionImage::Bytes() const {
    return mapped_.View().empty() ? std::string_view(owned_) : mapped_.View();
}

const TSectionImage::TIndexed* TSectionImage::Index() const {
    if (indexRead_) return indexed_.get();
    indexRead_ = true;
    const std::string_view b = Bytes();
    section_index::TIndexReading reading = section_index::ReadSectionIndex(b);
    if (reading.state != section_index::TIndexState::Present || reading.index.sections.size() > INT32_MAX)
        return nullptr;  // a damaged index leaves the package to the scan, as a plain one
    auto index = std::make_unique<TIndexed>();
    for (const section_index::TIndexedSection& s : reading.index.sections) {
        index->names.push_back(b.substr(s.offset + 4, s.nameLength));
        index->data.push_back(b.substr(s.DataOffset(), s.dataLength));
        index->first.emplace(index->names.back(), index->names.size() - 1);
    }
    indexed_ = std::move(index);
    return indexed_.get();
}

bool TSectionImage::Indexed() const { return Index() != nullptr; }

// One pass over the buffer: the two words share their last three bytes, so finding every
// second byte with memchr and looking around it finds both kinds at once. Then the names'
// terminators in one forward sweep that looks at each byte at most once.
const TSectionImage::TScan& TSectionImage::Scan() const {
    if (scan_) return *scan_;
    auto scan = std::make_unique<TScan>();
    const std::string& start = StartMarker();
    const std::string& end = EndMarker();
    const char second = start[1], third = start[2], fourth = start[3];
    const std::string_view bytes = Bytes();
    const char* base = bytes.data();
    const size_t size = bytes.size();
    if (size >= 4) {
        const char* p = base + 1;
        const char* last = base + size - 2;  // a second byte must have two bytes after it
        while (p < last) {
            p = static_cast<const char*>(std::memchr(p, second, static_cast<size_t>(last - p)));
            if (!p) break;
            if (p[1] == third && p[2] == fourth) {
                if (p[-1] == start[0]) scan->starts.push_back(static_cast<size_t>(p - 1 - base));
                else if (p[-1] == end[0]) scan->ends.push_back(static_cast<size_t>(p - 1 - base));
                p += 3;
            } else {
                ++p;
            }
        }
    }
    if (size > kUncountedTail)
        while (scan->counted < scan->starts.size() && scan->starts[scan->counted] < size - kUncountedTail)
            ++scan->counted;

    const size_t none = std::string_view::npos;
    scan->nameEnds.assign(scan->starts.size(), none);
    size_t found = none;  // the first terminator at or after an earlier start's name
    size_t clearTo = 0;   // a stretch before this, from an earlier name on, holds no terminator
    for (size_t k = 0; k < scan->starts.size(); ++k) {
        const size_t from = scan->starts[k] + 4;
        if (found == none || found < from) {
            const size_t limit = std::min(size, from + kMaxSectionNameLength + 1);
            const size_t begin = std::max(from, clearTo);
            const void* hit = begin < limit ? std::memchr(base + begin, static_cast<unsigned char>(kSectionNameTerminator),
                                                          limit - begin)
                                            : nullptr;
            found = hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : none;
            if (!hit) clearTo = std::max(clearTo, limit);
        }
        if (found != none && found - from <= kMaxSectionNameLength) scan->nameEnds[k] = found;
    }
    scan_ = std::move(scan);
    return *scan_;
}

int32_t TSectionImage::SectionCount() const {
    if (const TIndexed* index = Index()) return static_cast<int32_t>(index->names.size());
    return static_cast<int32_t>(Scan().counted);
}

void TSectionImage::UseUtf8Names() { utf8Names_ = true; }

void TSectionImage::UseProgramNames(text::Encoding encoding) {
    programNames_ = true;
    programEncoding_ = encoding;
    programNamesRead_.reset();
}

const TSectionImage::TProgramNames& TSectionImage::ProgramNames() const {
    if (programNamesRead_) return *programNamesRead_;
    auto read = std::make_unique<TProgramNames>();
    const int32_t count = SectionCount();
    for (int32_t n = 1; n <= count; ++n) {
        const std::string stored = StoredName(n);
        const std::string bytes =
            programEncoding_ == text::Encoding::Utf8 ? package::SectionNameFromStored(stored) : stored;
        std::optional<std::string> name = package::NameFromPackage(bytes, programEncoding_);
        read->unreadable.push_back(!name);
        read->names.push_back(name ? std::move(*name) : package::TextFromPackage(bytes, programEncoding_));
        read->data.push_back(name ? StoredData(stored) : std::string_view());
    }
    // The names stay where they are from here on: the map can hold views of them.
    for (size_t i = 0; i < read->names.size(); ++i)
        if (!read->unreadable[i]) read->first.emplace(read->names[i], i);
    programNamesRead_ = std::move(read);
    return *programNamesRead_;
}

bool TSectionImage::Unreadable(int32_t n) const {
    if (!programNames_) return false;
    const TProgramNames& read = ProgramNames();
    return n >= 1 && static_cast<size_t>(n) <= read.unreadable.size() && read.unreadable[static_cast<size_t>(n) - 1];
}

std::string TSectionImage::SectionName(int32_t n) const {
    if (programNames_) {
        const TProgramNames& read = ProgramNames();
        return n < 1 || static_cast<size_t>(n) > read.names.size() ? std::string() : read.names[static_cast<size_t>(n) - 1];
    }
    std::string name = StoredName(n);
    return utf8Names_ ? package::SectionNameFromStored(name) : name;
}

std::string TSectionImage::StoredName(int32_t n) const {
    if (const TIndexed* index = Index())
        return n < 1 || static_cast<size_t>(n) > index->names.size() ? std::string()
                                                                      : std::string(index->names[static_cast<size_t>(n) - 1]);
    const TScan& scan = Scan();
    if (n < 1 || static_cast<size_t>(n) > scan.counted) return std::string();
    const size_t from = scan.starts[static_cast<size_t>(n) - 1] + 4;
    const size_t to = scan.nameEnds[static_cast<size_t>(n) - 1];
    if (to == std::string_view::npos) return std::string();
    return std::string(Bytes().substr(from, to - from));
}

std::string TSectionImage::ReadSection(const std::string& name) const { return std::string(SectionData(name)); }

std::string_view TSectionImage::SectionData(std::string_view name) const {
    if (programNames_) {
        // A name of the list finds its section by the stored name; another (a control
        // section's, asked for by its ASCII name) is stored as it is written.
        const TProgramNames& read = ProgramNames();
        const auto it = read.first.find(name);
        if (it != read.first.end()) return read.data[it->second];
        for (const char c : name)
            if (static_cast<unsigned char>(c) >= 0x80) return std::string_view();
        return StoredData(name);
    }
    if (!utf8Names_ || name.find_first_of("\xB6\xFF") == std::string_view::npos) return StoredData(name);
    if (name.find(package::kStoredNameB6) != std::string_view::npos) return std::string_view();
    return StoredData(package::StoredSectionName(name));
}

std::string_view TSectionImage::StoredData(std::string_view name) const {
    if (const TIndexed* index = Index()) {
        auto it = index->first.find(name);
        return it == index->first.end() ? std::string_view() : index->data[it->second];
    }
    return ScannedData(name);
}

// The first start word followed by the name and the terminator, then the first end word
// followed by the name, both counted from the start of the buffer.
std::string_view TSectionImage::ScannedData(std::string_view name) const {
    if (name.size() > kMaxSectionNameLength) return std::string_view();
    const TScan& scan = Scan();
    const std::string_view bytes = Bytes();
    const size_t size = bytes.size();
    auto after = [&](size_t word) { return bytes.substr(word + 4, kMaxSectionNameLength); };
    if (!scan.lookupsBuilt) {
        TScan& s = *scan_;
        for (size_t k = 0; k < s.starts.size(); ++k)
            if (s.nameEnds[k] != std::string_view::npos)
                s.firstStart.emplace(bytes.substr(s.starts[k] + 4, s.nameEnds[k] - s.starts[k] - 4), s.starts[k]);
        s.endOrder.resize(s.ends.size());
        for (size_t i = 0; i < s.ends.size(); ++i) s.endOrder[i] = s.ends[i];
        std::sort(s.endOrder.begin(), s.endOrder.end(), [&](size_t a, size_t b) {
            const int order = after(a).compare(after(b));
            return order < 0 || (order == 0 && a < b);
        });
        const size_t n = s.endOrder.size();
        s.lowest.assign(2 * n, 0);
        for (size_t i = 0; i < n; ++i) s.lowest[n + i] = s.endOrder[i];
        for (size_t i = n; i-- > 1;) s.lowest[i] = std::min(s.lowest[2 * i], s.lowest[2 * i + 1]);
        s.lookupsBuilt = true;
    }

    size_t dataStart = std::string_view::npos;
    if (name.find(kSectionNameTerminator) == std::string_view::npos) {
        auto it = scan.firstStart.find(name);
        if (it != scan.firstStart.end()) dataStart = it->second + 4 + name.size() + 1;
    } else {
        // A name holding the terminator matches where a shorter name ends: look at each start.
        for (size_t p : scan.starts) {
            const size_t nameAt = p + 4;
            if (nameAt + name.size() + 1 > size) break;
            if (bytes.compare(nameAt, name.size(), name) == 0 && bytes[nameAt + name.size()] == kSectionNameTerminator) {
                dataStart = nameAt + name.size() + 1;
                break;
            }
        }
    }
    if (dataStart == std::string_view::npos) return std::string_view();

    // End words followed by the name are one run in endOrder; the first of them in the buffer
    // is the smallest position in that run.
    const auto first = std::partition_point(scan.endOrder.begin(), scan.endOrder.end(),
                                            [&](size_t q) { return after(q) < name; });
    const auto past = std::partition_point(first, scan.endOrder.end(),
                                           [&](size_t q) { return after(q).substr(0, name.size()) <= name; });
    if (first == past) return std::string_view();
    const size_t n = scan.endOrder.size();
    size_t q = std::string_view::npos;
    for (size_t lo = static_cast<size_t>(first - scan.endOrder.begin()) + n,
                hi = static_cast<size_t>(past - scan.endOrder.begin()) + n;
         lo < hi; lo /= 2, hi /= 2) {
        if (lo & 1) q = std::min(q, scan.lowest[lo++]);
        if (hi & 1) q = std::min(q, scan.lowest[--hi]);
    }
    return q > dataStart ? bytes.substr(dataStart, q - dataStart) : std::string_view();
}

TPackageCheck TSectionImage::Check() const {
    return CheckPackage(Bytes(), [this](std::string_view part, void* buffer) { CopyBytes(part, buffer); });
}

namespace {

bool InView(std::string_view part, std::string_view mapped) {
    return !mapped.empty() && part.data() >= mapped.data() && part.size() <= mapped.size() &&
           part.data() - mapped.data() <= static_cast<ptrdiff_t>(mapped.size() - part.size());
}

}  // namespace

void TSectionImage::CopyBytes(std::string_view part, void* buffer) const {
    // Under this a read of the file (a call into the system) costs more than the pages it spares.
    constexpr size_t kReadFrom = 64 * 1024;
    if (part.size() >= kReadFrom && InView(part, mapped_.View())) ReadBytes(part, buffer);
    else if (!part.empty()) std::memcpy(buffer, part.data(), part.size());
}

void TSectionImage::ReadBytes(std::string_view part, void* buffer) const {
    const std::string_view mapped = mapped_.View();
    if (part.empty()) return;
    if (InView(part, mapped)) mapped_.ReadAt(static_cast<uint64_t>(part.data() - mapped.data()), buffer, part.size());
    else std::memcpy(buffer, part.data(), part.size());
}

// ---- the process's image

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

std::string_view ImageBuffer() { return Image().Bytes(); }

void LoadOwnImage() { Image().Assign(os::MappedFile::OpenRunningProgram()); }

void UseImage(std::string bytes) { Image().Assign(std::move(bytes)); }

TSectionImage& ProcessImage() {
    LoadedImage();
    return Image();
}


int32_t SectionCount() { return LoadedImage().SectionCount(); }

std::string SectionName(int32_t n) { return LoadedImage().SectionName(n); }

std::string ReadSection(const std::string& name) { return LoadedImage().ReadSection(name); }

std::string_view SectionData(std::string_view name) { return LoadedImage().SectionData(name); }

void ExtractSectionToFile(const std::string& name, const std::string& path) {
    const std::string_view data = SectionData(name);
    if (!data.empty()) SaveBytesToFile(data, path);
}

void SaveBytesToFile(std::string_view data, const std::string& path) {
    if (data.empty()) return;
    // Callers rely on relative paths landing in the program's own folder.
    os::SetCurrentDir(FolderOf(os::ExeName()));
    WriteBytesToFile(data, path);
}

void SaveImageToFile(const std::string& path) { SaveBytesToFile(LoadedImage().Bytes(), path); }

uint8_t HeaderByte(int32_t n) { return os::HeaderByte(n); }

void WriteBytesToFile(std::string_view data, const std::string& path) {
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
