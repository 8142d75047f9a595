#include "platform/picture/JpegBitmap.h"

#include <windows.h>

#include "platform/picture/Jpeg.h"

TJpegBitmap::TJpegBitmap(const void* data, size_t size) {
    TJpegDecoder decoder(data, size);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = decoder.Width();
    info.bmiHeader.biHeight = -decoder.Height();  // top row first, as libjpeg delivers
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) throw Exception("Cannot create a bitmap for the picture.");
    handle_ = bitmap;
    width_ = decoder.Width();
    height_ = decoder.Height();
    try {
        decoder.DecodeTo(static_cast<uint8_t*>(bits), BgrRowStride(width_));
    } catch (...) {
        DeleteObject(bitmap);
        handle_ = nullptr;
        throw;
    }
}

TJpegBitmap::~TJpegBitmap() {
    if (handle_) DeleteObject(handle_);
}

HBITMAP__* TJpegBitmap::Release() {
    HBITMAP__* h = handle_;
    handle_ = nullptr;
    return h;
}

HBITMAP__* DecodeJpegBitmap(const void* data, size_t size) { return TJpegBitmap(data, size).Release(); }
