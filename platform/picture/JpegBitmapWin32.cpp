/*
 * Decodes a JPEG with the Windows Imaging Component straight into the memory of a bitmap section.
 * The frame header is read first to bound the size; the bytes then pass through a stream, a
 * decoder, its first frame and a converter to 24-bit pixels, and CopyPixels pulls the result into
 * the bitmap. The object owns the bitmap until Release hands it over.
 */
#include "platform/picture/JpegBitmap.h"

#include <windows.h>
#include <wincodec.h>

#include "platform/picture/JpegFrame.h"

namespace {

// Spelled out: the SDK's CLSID_WICImagingFactory names the second factory, which Windows 7
// lacks; the pixel format too, so that no import library of the codecs is needed.
const CLSID kImagingFactory1 = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
const GUID kPixelFormat24bppBgr = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}};
const IID kImagingFactoryInterface = {0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};

// Owns one interface reference and releases it on destruction. It cannot be copied, since two
// owners would release the same reference twice.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Gives the bare slot to a call that fills it, without releasing what it holds, so use it only
    // on an empty pointer.
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM for the time of one decoding; a thread that has it already keeps it as it was.
class ComScope {
public:
    // S_FALSE, for a thread already initialized the same way, counts as success and must be
    // balanced too. A thread in another mode gives a failure, and then nothing is undone.
    ComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialized_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialized_;
};

void Check(HRESULT result, const char* step) {
    if (FAILED(result)) throw EJpegError(std::string("JPEG error: the system could not ") + step);
}

}  // namespace

TJpegBitmap::TJpegBitmap(const void* data, size_t size) {
    // The size is known and bounded before the system decodes anything.
    const TJpegFrame frame = ReadJpegFrame(data, size);
    // Declared before the interface pointers so that it is destroyed after them: they must be
    // released while COM is still up.
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    Check(CoCreateInstance(kImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, kImagingFactoryInterface,
                           reinterpret_cast<void**>(&factory)),
          "start its picture decoder");
    ComPtr<IWICStream> stream;
    Check(factory->CreateStream(&stream), "read the picture");
    // The stream refers to the caller's bytes rather than copying them; they need to last only as
    // long as this constructor.
    Check(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size)),
          "read the picture");
    ComPtr<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder),
          "decode the picture");
    ComPtr<IWICBitmapFrameDecode> source;
    Check(decoder->GetFrame(0, &source), "decode the picture");
    ComPtr<IWICFormatConverter> converter;
    Check(factory->CreateFormatConverter(&converter), "convert the picture");
    Check(converter->Initialize(source.get(), kPixelFormat24bppBgr, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom),
          "convert the picture");
    UINT width = 0, height = 0;
    Check(converter->GetSize(&width, &height), "decode the picture");
    // The bitmap and the copy below are sized from the header read earlier, so the decoder has to
    // agree with it.
    if (int(width) != frame.Width || int(height) != frame.Height) throw EJpegError("JPEG error: not the size it declares");

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = frame.Width;
    info.bmiHeader.biHeight = -frame.Height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) throw Exception("Cannot create a bitmap for the picture.");
    handle_ = bitmap;
    width_ = frame.Width;
    height_ = frame.Height;
    // Bitmap rows are aligned to four bytes, which this matches: 5 pixels take 15 bytes and a
    // stride of 16.
    const size_t stride = BgrRowStride(width_);
    const HRESULT copied = converter->CopyPixels(nullptr, static_cast<UINT>(stride),
                                                 static_cast<UINT>(stride * size_t(height_)), static_cast<BYTE*>(bits));
    // The destructor does not run when a constructor throws, so the bitmap is deleted here before
    // Check raises the error.
    if (FAILED(copied)) {
        DeleteObject(bitmap);
        handle_ = nullptr;
        Check(copied, "decode the picture");
    }
}

TJpegBitmap::~TJpegBitmap() {
    if (handle_) DeleteObject(handle_);
}

HBITMAP__* TJpegBitmap::Release() {
    HBITMAP__* h = handle_;
    // Cleared so that the destructor leaves the bitmap alone; a second call returns null.
    handle_ = nullptr;
    return h;
}

HBITMAP__* DecodeJpegBitmap(const void* data, size_t size) { return TJpegBitmap(data, size).Release(); }
