/*
 * Decodes a JPEG held in memory through libjpeg, whose structures all live in one State object.
 * Construction reads the header and checks the pixel count; DecodeTo then writes the rows into the
 * caller's memory, and DecodeJpeg does both for an image it allocates itself. Failures leave
 * libjpeg as exceptions thrown from its callbacks.
 */
#include "platform/picture/Jpeg.h"

#include <cstdio>

#include <jpeglib.h>

namespace {

// Progressive files can hold any number of scans, each a pass over the whole picture; no
// honest picture needs more than a few dozen.
constexpr int kMaxScans = 256;

// libjpeg requires that its error exit never returns. The text is formatted first, while `cinfo`
// still exists.
[[noreturn]] void RaiseJpegError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    throw EJpegError(std::string("JPEG error: ") + text);
}

// Warnings (a truncated file, a bad marker that could be skipped) leave a usable picture.
void IgnoreMessage(j_common_ptr, int) {}

// Called by libjpeg as decoding advances, so the throw ends it midway: scan 256 still passes, scan
// 257 does not.
void LimitScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans)
        throw EJpegError("JPEG error: too many scans");
}

}  // namespace

struct TJpegDecoder::State {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    bool decoded = false;

    ~State() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

TJpegDecoder::TJpegDecoder(const void* data, size_t size, uint64_t maxPixels) : state_(new State) {
    jpeg_decompress_struct& cinfo = state_->cinfo;
    // Set before creation, which already reports its own errors through this manager.
    cinfo.err = jpeg_std_error(&state_->errors);
    state_->errors.error_exit = RaiseJpegError;
    state_->errors.emit_message = IgnoreMessage;
    jpeg_create_decompress(&cinfo);
    state_->created = true;
    state_->progress.progress_monitor = LimitScans;
    // Set after creation, which clears the structure except for a few fields such as `err`.
    cinfo.progress = &state_->progress;

    if (size == 0 || size > 0xFFFFFFFFu) throw EJpegError("JPEG error: not a picture of a usable size");
    // libjpeg reads from the caller's bytes without copying them, so they must stay valid until
    // DecodeTo has returned.
    jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (uint64_t(cinfo.image_width) * cinfo.image_height > maxPixels)
        throw EJpegError("JPEG error: picture too large");
    // Must follow jpeg_read_header, which sets the default output colour space.
    cinfo.out_color_space = JCS_EXT_BGR;
}

TJpegDecoder::~TJpegDecoder() = default;

int TJpegDecoder::Width() const { return static_cast<int>(state_->cinfo.image_width); }
int TJpegDecoder::Height() const { return static_cast<int>(state_->cinfo.image_height); }

void TJpegDecoder::DecodeTo(uint8_t* topRow, size_t stride) {
    if (state_->decoded) throw EJpegError("JPEG error: picture already decoded");
    // Set before the work starts, so a decoding that failed cannot be tried again either.
    state_->decoded = true;
    jpeg_decompress_struct& cinfo = state_->cinfo;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = topRow + size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
}

TBgrImage DecodeJpeg(const void* data, size_t size, uint64_t maxPixels) {
    TJpegDecoder decoder(data, size, maxPixels);
    TBgrImage image;
    image.Width = decoder.Width();
    image.Height = decoder.Height();
    image.Stride = BgrRowStride(image.Width);
    // A width of 5 needs 15 bytes of pixels and gives a stride of 16.
    image.Pixels.resize(image.Stride * size_t(image.Height));
    decoder.DecodeTo(image.Pixels.data(), image.Stride);
    return image;
}
