// A JPEG picture decoded into a 24-bit device-independent bitmap section. Windows only.
#pragma once
#include <cstddef>

struct HBITMAP__;

class TJpegBitmap {
public:
    // Raises EJpegError when the bytes are not a picture libjpeg can decode, and Exception
    // when the system cannot make the bitmap.
    TJpegBitmap(const void* data, size_t size);
    ~TJpegBitmap();
    TJpegBitmap(const TJpegBitmap&) = delete;
    TJpegBitmap& operator=(const TJpegBitmap&) = delete;

    HBITMAP__* Handle() const { return handle_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Hands the bitmap to a new owner (an image control), which then deletes it.
    HBITMAP__* Release();

private:
    HBITMAP__* handle_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The same as a free function for picture loaders that take a decoder: a new bitmap that the
// caller owns; raises like the constructor.
HBITMAP__* DecodeJpegBitmap(const void* data, size_t size);
