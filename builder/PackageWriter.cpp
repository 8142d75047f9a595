/*
 * Builds a package in one growing byte string: the runtime image, then the framed sections, then,
 * in the indexed layout, a directory of them. imageEnd_ and sectionsEnd_ hold the borders between
 * these parts. Finish adds the directory only when the bytes are asked for, and a later AddSection
 * cuts it off again, so adding and reading may alternate.
 */
#include "builder/PackageWriter.h"

#include "builder/BuildError.h"
#include "payload/Crc32c.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Makes a name fit for an error message: a byte outside printable ASCII becomes \x and two hex
// digits, so 0xB6 gives "\xB6" (0xB6 >> 4 is 11, 'B'; 0xB6 & 15 is 6). The loop variable is
// unsigned so that high bytes do not become negative table indexes. A backslash passes unchanged,
// so the result cannot be turned back reliably.
std::string Printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

PackageWriter::PackageWriter(std::string runtimeImage, PackageLayout layout)
    : bytes_(std::move(runtimeImage)), layout_(layout) {
    // The branding below writes the byte at offset 2, which needs at least three bytes.
    if (bytes_.size() < 3) throw EBuildError("The runtime image is too short to be a program");
    if (layout_ == PackageLayout::Indexed && !section_index::HasRoomForMark(bytes_))
        throw EBuildError("The runtime image is too short to hold the package mark in its header");
    if (Contains(bytes_, StartMarker()) || Contains(bytes_, EndMarker()))
        throw EBuildError("The runtime image holds a section marker word; packages made from it would not read");
    bytes_[kBrandedByteOffset] = '\0';
    imageEnd_ = sectionsEnd_ = bytes_.size();
}

PackageWriter PackageWriter::FromRuntimeFile(const std::string& path, PackageLayout layout) {
    return PackageWriter(ReadWholeFile(path), layout);
}

// All refusals come before the first change to bytes_, so a refused section leaves the package as
// it was.
void PackageWriter::AddSection(const std::string& name, std::string_view data) {
    const std::string shown = Printable(name);
    if (name.empty()) throw EBuildError("Section name is empty");
    if (Contains(name, std::string(1, kSectionNameTerminator)))
        throw EBuildError("Section name holds the byte 0xB6: " + shown);
    if (Contains(name, StartMarker()) || Contains(name, EndMarker()))
        throw EBuildError("Section name holds a marker word: " + shown);
    if (name.size() > kMaxSectionNameLength)
        throw EBuildError("Section name is longer than " + std::to_string(kMaxSectionNameLength) + " bytes: " + shown);
    if (layout_ == PackageLayout::Plain && (Contains(data, StartMarker()) || Contains(data, EndMarker())))
        throw EBuildError("Section data hold a marker word (store the file with another method): " + shown);
    // The reader finds a section's end as the first end word followed by its name, so an
    // earlier section whose name begins with this one would cut this one off.
    for (const std::string& earlier : names_) {
        if (earlier == name) throw EBuildError("Section name used twice: " + shown);
        // With "AB" already added, "A" is refused, since the first byte of "AB" equals it; "A"
        // followed by "AB" passes.
        if (earlier.compare(0, name.size(), name) == 0)
            throw EBuildError("Section name " + shown + " begins the earlier section name " + Printable(earlier) +
                              "; add the shorter name first");
    }
    bytes_.resize(sectionsEnd_);  // drops an index written for the sections before
    finished_ = false;
    const size_t at = bytes_.size();
    bytes_ += StartMarker();
    bytes_ += name;
    bytes_ += kSectionNameTerminator;
    bytes_ += data;
    bytes_ += EndMarker();
    bytes_ += name;
    sectionsEnd_ = bytes_.size();
    names_.push_back(name);
    // The digest runs from the start marker through the name after the end marker, so it covers
    // the frame as well as the data.
    if (layout_ == PackageLayout::Indexed)
        index_.push_back({at, static_cast<uint32_t>(name.size()), data.size(), Crc32c(0, bytes_.data() + at, sectionsEnd_ - at)});
}

// The mark names where the directory starts and is part of the image's digest, so it goes in
// first; the section digests were taken as the sections were added.
void PackageWriter::Finish() {
    // Without the finished_ test, a second call would append a second directory.
    if (layout_ != PackageLayout::Indexed || finished_) return;
    section_index::TSectionIndex index;
    index.imageEnd = imageEnd_;
    index.sections = index_;
    section_index::StampMark(bytes_, sectionsEnd_);
    index.imageCrc = section_index::ImageCrc(std::string_view(bytes_).substr(0, imageEnd_));
    bytes_ += section_index::EncodeDirectory(index);
    finished_ = true;
}

// The reference is to the writer's own string: a later AddSection changes it and Release empties
// it.
const std::string& PackageWriter::Bytes() {
    Finish();
    return bytes_;
}

std::string PackageWriter::Release() {
    Finish();
    std::string bytes = std::move(bytes_);
    // A moved-from string has unspecified contents, so it is cleared explicitly. In the indexed
    // layout finished_ stays true, which keeps a later Bytes() from stamping the empty string.
    bytes_.clear();
    names_.clear();
    index_.clear();
    sectionsEnd_ = imageEnd_ = 0;
    return bytes;
}

void PackageWriter::SaveToFile(const std::string& path) { WriteBytesToFile(Bytes(), path); }
