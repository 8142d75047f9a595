// A picture held by an image control: an owned bitmap handle and its size.
#pragma once
#include <windows.h>

#include <cstddef>

#include "platform/ui/Gdi.h"

namespace ui {

// Turns the bytes of a picture stored as RCDATA (a JPEG) into a bitmap; set by the unit that
// can decode them, so that programs without such pictures do not carry the decoder.
using TPictureDecoder = HBITMAP (*)(const void* data, size_t size);
void SetPictureDecoder(TPictureDecoder decoder);

class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // A bitmap resource, or an RCDATA resource that the picture decoder understands;
    // raises Exception when neither is there.
    void LoadFromResource(const char* name);
    void Assign(HBITMAP bitmap);  // takes ownership
    void Clear();

    HBITMAP Handle() const { return bitmap_.Get(); }
    bool Empty() const { return bitmap_.Get() == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    TBitmap bitmap_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace ui
