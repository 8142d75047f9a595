// Arbitrary bytes as a package, read the way the runtime and verify read one: listing, every
// lookup, the section index and the digest check end normally and give answers that the
// input bounds (names within the name bound, data inside the input). The same bytes, cut
// into sections, also go through the indexed writer: they read back as written, and a byte
// flipped anywhere is caught; read as a package with the UTF-8 mark, each real name finds what
// its stored form finds, and names written in the stored form read back real. Run with a small
// -timeout: the work must stay linear. Read as the running program reads it, every name is
// UTF-8 and finds what it names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "builder/PackageWriter.h"
#include "package/SectionNameForm.h"
#include "paths/Utf8.h"
#include "payload/ExeMod.h"
#include "payload/SectionIndex.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// Copies of section data are compared for the first names only: a tail of thousands of start
// words would otherwise cost a copy of the rest of the input for each, which kept the target at
// a few dozen runs a second without reaching more of the code. Every name is still looked up.
constexpr int32_t kNamesCopied = 16;

void ReadAsPackage(const std::string& bytes) {
    TSectionImage image(bytes);
    const std::string_view all = image.Bytes();
    const int32_t count = image.SectionCount();
    Require(count >= 0 && static_cast<size_t>(count) <= bytes.size());
    for (int32_t n = 0; n <= count + 1; ++n) {
        const std::string name = image.SectionName(n);
        Require(name.size() <= kMaxSectionNameLength);
        Require((n >= 1 && n <= count) || name.empty());
        const std::string_view data = image.SectionData(name);
        Require(Inside(data, all));
        if (n <= kNamesCopied) Require(image.ReadSection(name) == data);
    }
    for (const char* probe : {"", "INFO.PAK", "<root>\\a", "\xB6", "a\xB6", "SO!#"}) Require(Inside(image.SectionData(probe), all));
    const TPackageCheck check = image.Check();
    if (image.Indexed()) Require(check.condition != TPackageCondition::Plain);
    if (check.condition == TPackageCondition::Damaged) Require(!check.problem.empty());

    TSectionImage marked(bytes);
    marked.UseUtf8Names();
    Require(marked.SectionCount() == count);
    for (int32_t n = 1; n <= count; ++n) {
        const std::string stored = image.SectionName(n), name = marked.SectionName(n);
        Require(name == package::SectionNameFromStored(stored) && name.find('\xFF') == std::string::npos);
        Require(marked.SectionData(name) == image.SectionData(stored));
    }
    for (const char* probe : {"\xB6", "a\xFF", "\xC3\xB6"}) Require(Inside(marked.SectionData(probe), marked.Bytes()));

    // As the running program reads it: every name UTF-8, a plain package's from Windows-1252
    // here; a name it cannot represent finds nothing, every other finds what its stored form finds.
    const text::Encoding encoding = bytes.size() % 2 ? text::Encoding::Utf8 : text::Encoding::Ansi;
    TSectionImage program(bytes);
    program.UseProgramNames(encoding);
    Require(program.SectionCount() == count);
    for (int32_t n = 1; n <= count; ++n) {
        const std::string name = program.SectionName(n);
        const std::string_view data = program.SectionData(name);
        Require(Inside(data, program.Bytes()));
        if (program.Unreadable(n)) {
            Require(encoding == text::Encoding::Utf8 && data.empty());
            continue;
        }
        Require(IsUtf8(name));
        const std::string stored = image.SectionName(n);
        if (encoding == text::Encoding::Ansi) Require(name == text::Windows1252ToUtf8(stored));
        if (n <= kNamesCopied) {
            const std::string_view first = encoding == text::Encoding::Utf8 ? marked.SectionData(name) : image.SectionData(stored);
            Require(data == first);
        }
    }
}

// Sections from the input: one byte gives a name length, the next a data length.
void WriteAndReadBack(const std::string& bytes) {
    std::string runtime(section_index::kHeaderSize, '\0');
    runtime[0] = 'M', runtime[1] = 'Z';
    PackageWriter writer(runtime, PackageLayout::Indexed);
    std::vector<std::pair<std::string, std::string>> sections;
    const bool marked = bytes.size() % 2 == 1;  // names in the stored form of a marked package
    size_t at = 0;
    while (at + 2 <= bytes.size() && sections.size() < 16) {
        const size_t nameLength = 1 + static_cast<unsigned char>(bytes[at]) % 16;
        const size_t dataLength = static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        std::string name = "<root>\\" + std::to_string(sections.size()) + "-" + std::string(bytes, at, std::min(nameLength, bytes.size() - at));
        for (char& c : name)  // no terminator, no marker word in a name; a marked one's 0xB6 is stored
            if ((c == '\xB6' && !marked) || (c == '\xFF' && marked) || c == 'O') c = '_';
        at += std::min(nameLength, bytes.size() - at);
        std::string data(bytes, at, std::min(dataLength, bytes.size() - at));
        at += data.size();
        writer.AddSection(marked ? package::StoredSectionName(name) : name, data);
        sections.push_back({name, data});
    }
    const std::string package = writer.Release();
    TSectionImage image(package);
    if (marked) image.UseUtf8Names();
    Require(image.Indexed());
    Require(image.SectionCount() == static_cast<int32_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
        Require(image.SectionName(static_cast<int32_t>(i + 1)) == sections[i].first);
        Require(image.ReadSection(sections[i].first) == sections[i].second);
    }
    Require(image.Check().condition == TPackageCondition::Intact);
    if (bytes.empty()) return;
    std::string damaged = package;
    const size_t flip = (static_cast<unsigned char>(bytes[0]) * 7919u + bytes.size()) % damaged.size();
    damaged[flip] = static_cast<char>(damaged[flip] ^ (1 + static_cast<unsigned char>(bytes.back()) % 255));
    Require(TSectionImage(damaged).Check().condition == TPackageCondition::Damaged);
    if (flip >= section_index::kHeaderSize)
        Require(TSectionImage(package.substr(0, flip)).Check().condition == TPackageCondition::Damaged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAsPackage(bytes);
    WriteAndReadBack(bytes);
    return 0;
}
