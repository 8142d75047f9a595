/*
 * Loads a picture from the program's resources into a bitmap that the object owns. A bitmap
 * resource is tried first, then raw data through the decoder, which all pictures share and which
 * has to be set before such a picture is loaded.
 */
#include "platform/ui/Picture.h"

#include <string>

#include "platform/Exceptions.h"

namespace ui {
namespace {
TPictureDecoder decoder = nullptr;
}

void SetPictureDecoder(TPictureDecoder pictureDecoder) { decoder = pictureDecoder; }

void TPicture::Clear() {
    bitmap_.Reset();
    width_ = height_ = 0;
}

void TPicture::Assign(HBITMAP bitmap) {
    Clear();
    bitmap_.Reset(bitmap);
    BITMAP info = {};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info)) {
        width_ = info.bmWidth;
        // Kept positive for either row order: -48 becomes 48.
        height_ = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    }
}

void TPicture::LoadFromResource(const char* name) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    HANDLE bitmap = LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!bitmap && decoder) {
        HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
        HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
        if (loaded) bitmap = decoder(LockResource(loaded), SizeofResource(module, resource));
    }
    // Raised before Assign, so a failed load leaves the former picture in place.
    if (!bitmap) throw Exception(std::string("Picture ") + name + " is missing.");
    Assign(static_cast<HBITMAP>(bitmap));
}

}  // namespace ui
