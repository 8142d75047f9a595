// Arbitrary bytes as a package image and as an archive: the section scan, listing and
// expansion end normally or with one of our exceptions, never crash, and never size memory
// or disk use by a declared value. Every output path is redirected into one scratch file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "archive/Archive.h"
#include "payload/ExeMod.h"
#include "platform/Os.h"
#include "platform/Stream.h"

namespace {

// One megabyte of "disk": a declared expanded size beyond it is refused before writing.
class ScratchArchive : public TArchive {
protected:
    int64_t DriveFreeBytes(int) override { return 1 << 20; }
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

void Expand(const std::string& bytes, uint32_t key) {
    ScratchArchive archive;
    archive.Key = key;
    archive.MakeDirectories = false;
    archive.OnCheckFile = [](std::string& path, TCProcessMode) { path = ScratchFile(); };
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
        archive.ExpandArchiveStream(stream, &list);
    } catch (const Exception&) {
    }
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
