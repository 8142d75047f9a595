// JPEG pictures decoded into 24-bit rows in blue-green-red order, top row first, each row
// padded to a multiple of four bytes: the layout of a top-down device-independent bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Exceptions.h"

TS_DECLARE_EXCEPTION(EJpegError, Exception);

// A picture larger than this is refused before anything is allocated for it; the program's
// own pictures are a few thousand pixels.
constexpr uint64_t kMaxJpegPixels = uint64_t(1) << 22;

struct TBgrImage {
    int Width = 0;
    int Height = 0;
    size_t Stride = 0;  // bytes from one row to the next
    std::vector<uint8_t> Pixels;
};

// Bytes from one row to the next in a 24-bit bitmap `width` pixels wide.
constexpr size_t BgrRowStride(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

// Reads a JPEG from memory. The header is read on construction, so the size is known before
// the caller allocates; the pixels follow with DecodeTo. Every libjpeg failure raises
// EJpegError; corrupt data that libjpeg can still decode only warns and decodes.
class TJpegDecoder {
public:
    TJpegDecoder(const void* data, size_t size, uint64_t maxPixels = kMaxJpegPixels);
    ~TJpegDecoder();
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;

    int Width() const;
    int Height() const;
    // Fills Height() rows of BgrRowStride(Width()) bytes or more each; call once.
    void DecodeTo(uint8_t* topRow, size_t stride);

private:
    struct State;
    std::unique_ptr<State> state_;
};

TBgrImage DecodeJpeg(const void* data, size_t size, uint64_t maxPixels = kMaxJpegPixels);
