#include <algorithm>
#include <string>

#include <lzma.h>

#include "archive/CodecLimits.h"
#include "builder/BuildError.h"
#include "builder/Encoders.h"

namespace {

// The smallest power of two at least `size` and 4 KB: a member never needs a window larger
// than itself, and the runtime allocates what the header says for larger ones.
uint32_t WindowFor(size_t size, uint32_t preset) {
    uint32_t window = 4096;
    while (window < size && window < preset) window <<= 1;
    return std::min(window, codec::kMaxDictionarySize);
}

}  // namespace

bool LooksLikeProgram(std::string_view data) {
    if (data.size() < 0x40 || data.compare(0, 2, "MZ") != 0) return false;
    const uint32_t pe = static_cast<uint8_t>(data[0x3C]) | static_cast<uint8_t>(data[0x3D]) << 8 |
                        static_cast<uint32_t>(static_cast<uint8_t>(data[0x3E])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(data[0x3F])) << 24;
    return pe < data.size() - 4 && data.compare(pe, 4, std::string_view("PE\0\0", 4)) == 0;
}

std::string EncodeLzma(std::string_view data, int preset, bool x86) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, static_cast<uint32_t>(preset))) throw EBuildError("liblzma has no preset " + std::to_string(preset));
    options.dict_size = WindowFor(data.size(), options.dict_size);
    lzma_filter filters[3];
    int n = 0;
    if (x86) filters[n++] = {LZMA_FILTER_X86, nullptr};
    filters[n++] = {LZMA_FILTER_LZMA1, &options};
    filters[n] = {LZMA_VLI_UNKNOWN, nullptr};

    std::string out(codec::kLzmaHeaderSize, '\0');
    out[0] = static_cast<char>(x86 ? codec::TBranchFilter::X86 : codec::TBranchFilter::None);
    lzma_filter properties = {LZMA_FILTER_LZMA1, &options};
    if (lzma_properties_encode(&properties, reinterpret_cast<uint8_t*>(out.data()) + 1) != LZMA_OK)
        throw EBuildError("liblzma could not write the LZMA properties");
    size_t position = out.size();
    out.resize(out.size() + data.size() + data.size() / 2 + 4096);
    const lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                                   data.size(), reinterpret_cast<uint8_t*>(out.data()), &position,
                                                   out.size());
    if (result != LZMA_OK) throw EBuildError("liblzma could not compress (" + std::to_string(result) + ")");
    out.resize(position);
    return out;
}
