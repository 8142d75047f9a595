/*
 * Compresses data to raw LZMA1 with liblzma, behind a short header. Setup picks the options,
 * builds the filter chain and writes that header; both encoders start from it, one filling a
 * single buffer, the other feeding parts through one stream. A raw stream names neither its
 * filters nor its window, so the header must agree with the chain. A separate test of file headers
 * tells callers whether the x86 filter suits the data.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <lzma.h>

#include "archive/CodecLimits.h"
#include "builder/BuildError.h"
#include "builder/Encoders.h"

namespace {

// The smallest power of two at least `size` and 4 KB: a member never needs a window larger
// than itself, and the runtime allocates what the header says for larger ones.
uint32_t WindowFor(size_t size, uint32_t preset) {
    // Doubles from 4 KB until the data fit or the preset's window is reached: 100,000 bytes get
    // 131,072. The runtime's limit is applied last and wins over both.
    uint32_t window = 4096;
    while (window < size && window < preset) window <<= 1;
    return std::min(window, codec::kMaxDictionarySize);
}

}  // namespace

bool LooksLikeProgram(std::string_view data) {
    // x86 code of Linux too: an ELF file for i386 (3) or x86-64 (62).
    if (data.size() >= 20 && data.compare(0, 4, "\x7F" "ELF") == 0) {
        // The machine field is the two bytes at 18, low byte first, which is why at least 20 bytes
        // are asked for. The casts keep bytes above 127 from turning negative.
        const uint16_t machine = static_cast<uint8_t>(data[18]) | static_cast<uint8_t>(data[19]) << 8;
        return machine == 3 || machine == 62;
    }
    if (data.size() < 0x40 || data.compare(0, 2, "MZ") != 0) return false;
    const uint32_t pe = static_cast<uint8_t>(data[0x3C]) | static_cast<uint8_t>(data[0x3D]) << 8 |
                        static_cast<uint32_t>(static_cast<uint8_t>(data[0x3E])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(data[0x3F])) << 24;
    // The size is at least 0x40 here, so the subtraction cannot wrap. The length given with the
    // literal keeps its two zero bytes in the comparison.
    return pe < data.size() - 4 && data.compare(pe, 4, std::string_view("PE\0\0", 4)) == 0;
}

namespace {

// The options of a stream of `size` bytes, its filter chain, and the header the runtime reads
// first (the filter byte and the LZMA properties).
struct Setup {
    lzma_options_lzma options;
    // Room for the optional x86 filter, the LZMA filter and the end marker. The LZMA entry points
    // at `options` in this same object, so a copy would point into the original; copying is
    // deleted for that reason.
    lzma_filter filters[3];
    std::string header;

    Setup(size_t size, int preset, bool x86) : header(codec::kLzmaHeaderSize, '\0') {
        if (lzma_lzma_preset(&options, static_cast<uint32_t>(preset))) throw EBuildError("liblzma has no preset " + std::to_string(preset));
        // The window must be settled before the properties are encoded below, since they carry its
        // size to the decoder.
        options.dict_size = WindowFor(size, options.dict_size);
        int n = 0;
        if (x86) filters[n++] = {LZMA_FILTER_X86, nullptr};
        filters[n++] = {LZMA_FILTER_LZMA1, &options};
        filters[n] = {LZMA_VLI_UNKNOWN, nullptr};
        header[0] = static_cast<char>(x86 ? codec::TBranchFilter::X86 : codec::TBranchFilter::None);
        lzma_filter properties = {LZMA_FILTER_LZMA1, &options};
        if (lzma_properties_encode(&properties, reinterpret_cast<uint8_t*>(header.data()) + 1) != LZMA_OK)
            throw EBuildError("liblzma could not write the LZMA properties");
    }
    Setup(const Setup&) = delete;
};

}  // namespace

std::vector<std::string> EncodeLzmaStream(const std::vector<std::string_view>& parts, int preset, bool x86) {
    size_t total = 0;
    for (std::string_view part : parts) total += part.size();
    // The window is chosen for the sum of all parts, because later parts may refer back into
    // earlier ones.
    Setup setup(total, preset, x86);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, setup.filters) != LZMA_OK) throw EBuildError("liblzma could not start a stream");
    // Frees the encoder on every way out, the throw in the loop included.
    std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> end(&stream, lzma_end);
    std::vector<std::string> out(parts.size());
    if (!parts.empty()) out[0] = setup.header;
    uint8_t buffer[64 * 1024];
    for (size_t i = 0; i < parts.size(); ++i) {
        const lzma_action action = i + 1 == parts.size() ? LZMA_FINISH : LZMA_RUN;
        stream.next_in = reinterpret_cast<const uint8_t*>(parts[i].data());
        stream.avail_in = parts[i].size();
        // For all but the last part the loop ends once the input is taken; what the encoder still
        // holds comes out with a later part. The last part goes on, even with no input left, until
        // the stream has ended. An empty part before it adds nothing.
        for (lzma_ret result = LZMA_OK; stream.avail_in > 0 || (action == LZMA_FINISH && result != LZMA_STREAM_END);) {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            result = lzma_code(&stream, action);
            if (result != LZMA_OK && result != LZMA_STREAM_END)
                throw EBuildError("liblzma could not compress (" + std::to_string(result) + ")");
            out[i].append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        }
    }
    return out;
}

std::string EncodeLzma(std::string_view data, int preset, bool x86) {
    Setup setup(data.size(), preset, x86);
    lzma_filter* filters = setup.filters;
    std::string out = setup.header;
    size_t position = out.size();
    // Leaves room for data that grow when compressed: 1,000 bytes get 5,596 past the header.
    // Should that not be enough, liblzma returns an error and the call throws.
    out.resize(out.size() + data.size() + data.size() / 2 + 4096);
    // `position` starts behind the header, so the stream is written after it, and ends as the
    // total length the buffer is then cut to.
    const lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                                   data.size(), reinterpret_cast<uint8_t*>(out.data()), &position,
                                                   out.size());
    if (result != LZMA_OK) throw EBuildError("liblzma could not compress (" + std::to_string(result) + ")");
    out.resize(position);
    return out;
}
