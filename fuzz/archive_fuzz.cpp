// Arbitrary bytes as a package image and as an archive: the section scan, listing and
// expansion end normally or with one of our exceptions, never crash, and never size memory
// or disk use by a declared value. The disk is as large as a declared size may ask for, so
// only the data bound the output: every member's file holds at most 60 bytes for each bit of
// the input. Expansion meets the members in the order and at the places listing shows them.
// Every output path is redirected into one scratch file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "extraction/Archive.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/Stream.h"

namespace {

// A disk that holds any 32-bit size.
class ScratchArchive : public TArchive {
protected:
    int64_t DriveFreeBytes(int) override { return int64_t{1} << 40; }
};

const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string folder = os::TempPath() + "archive-fuzz-" + std::to_string(getpid());
        os::MakeDirectory(folder);
        static std::string made = folder;
        std::atexit([] { rmdir(made.c_str()); });
        return folder + "/out.bin";
    }();
    return path;
}

void ScanSections(const std::string& bytes) {
    TSectionImage image(bytes);
    int32_t count = image.SectionCount();
    for (int32_t n = 0; n <= count + 1; ++n) {
        std::string name = image.SectionName(n);
        if (n >= 1 && n <= count) image.ReadSection(name);
    }
}

void AbortWhenOutputExceeds(uint64_t bound) {
    if (os::FileExists(ScratchFile())) {
        os::File file = os::File::OpenRead(ScratchFile(), os::Share::Exclusive);
        if (static_cast<uint64_t>(file.Size()) > bound) std::abort();
    }
}

void Expand(const std::string& bytes, uint32_t key) {
    ScratchArchive archive;
    archive.Key = key;
    archive.MakeDirectories = false;
    const uint64_t bound = 480 * uint64_t{bytes.size()} + 60;
    std::vector<std::string> offered;
    archive.OnCheckFile = [&](std::string& path, TCProcessMode) {
        AbortWhenOutputExceeds(bound);  // the previous member's file
        offered.push_back(path);
        path = ScratchFile();
    };
    archive.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
    archive.OnExpand = [](TStream& dest, TStream& source, int32_t size, int32_t, const std::string&,
                          uint32_t& checksum) {
        if (size > 0) dest.CopyFrom(source, size);
        checksum = 0;
    };
    TMemoryStream stream(bytes);
    TStringList list;
    try {
        archive.ListArchiveStream(stream, list);
        if (list.Count() > static_cast<int>(bytes.size() / 25)) std::abort();
        TStringList selection;
        selection.Assign(list);
        archive.ExpandArchiveStream(stream, &selection);
    } catch (const Exception&) {
    }
    AbortWhenOutputExceeds(bound);
    // Every member is selected, so expansion offers them all, in listing order, up to where it stopped.
    if (offered.size() > static_cast<size_t>(list.Count())) std::abort();
    for (size_t i = 0; i < offered.size(); ++i)
        if (offered[i] != list[static_cast<int>(i)]) std::abort();
    os::SetAttributes(ScratchFile(), os::kAttrArchive);
    os::RemoveFile(ScratchFile());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ScanSections(bytes);
    Expand(bytes, 0);
    Expand(bytes, 0x1234);
    return 0;
}
