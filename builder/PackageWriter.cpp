#include "builder/PackageWriter.h"

#include "builder/BuildError.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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

PackageWriter::PackageWriter(std::string runtimeImage) : bytes_(std::move(runtimeImage)) {
    if (bytes_.size() < 3) throw EBuildError("The runtime image is too short to be a program");
    if (Contains(bytes_, StartMarker()) || Contains(bytes_, EndMarker()))
        throw EBuildError("The runtime image holds a section marker word; packages made from it would not read");
    bytes_[2] = '\0';
}

PackageWriter PackageWriter::FromRuntimeFile(const std::string& path) { return PackageWriter(ReadWholeFile(path)); }

void PackageWriter::AddSection(const std::string& name, const std::string& data) {
    const std::string shown = Printable(name);
    if (name.empty()) throw EBuildError("Section name is empty");
    if (Contains(name, std::string(1, kSectionNameTerminator)))
        throw EBuildError("Section name holds the byte 0xB6: " + shown);
    if (Contains(name, StartMarker()) || Contains(name, EndMarker()))
        throw EBuildError("Section name holds a marker word: " + shown);
    if (Contains(data, StartMarker()) || Contains(data, EndMarker()))
        throw EBuildError("Section data hold a marker word (store the file with another method): " + shown);
    // The reader finds a section's end as the first end word followed by its name, so an
    // earlier section whose name begins with this one would cut this one off.
    for (const std::string& earlier : names_) {
        if (earlier == name) throw EBuildError("Section name used twice: " + shown);
        if (earlier.compare(0, name.size(), name) == 0)
            throw EBuildError("Section name " + shown + " begins the earlier section name " + Printable(earlier) +
                              "; add the shorter name first");
    }
    bytes_ += StartMarker();
    bytes_ += name;
    bytes_ += kSectionNameTerminator;
    bytes_ += data;
    bytes_ += EndMarker();
    bytes_ += name;
    names_.push_back(name);
}

void PackageWriter::SaveToFile(const std::string& path) const { WriteBytesToFile(bytes_, path); }
