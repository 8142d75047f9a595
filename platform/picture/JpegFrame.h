// What the program reads of a JPEG picture itself, before the system's decoder sees it: the
// frame header's size, so that a picture too large is refused before anything decodes it (the
// system decodes the whole picture as soon as it is handed the bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/picture/Jpeg.h"

struct TJpegFrame {
    int Width = 0;
    int Height = 0;
    int Components = 0;
};

// Walks the markers from the start of image to the first frame header (SOF0 to SOF15 but the
// DHT, JPG and DAC markers) and gives its size. Raises EJpegError for bytes that are not a JPEG
// picture, a header cut short, a size of 0, or more than `maxPixels` pixels.
TJpegFrame ReadJpegFrame(const void* data, size_t size, uint64_t maxPixels = kMaxJpegPixels);
