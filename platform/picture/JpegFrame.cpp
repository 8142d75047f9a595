/*
 * Finds the size of a JPEG by stepping from marker to marker without decoding. Each segment's
 * length leads to the next marker, until a frame header is found or a check refuses the data.
 * Every read is preceded by a bounds check.
 */
#include "platform/picture/JpegFrame.h"

namespace {

[[noreturn]] void Refuse(const char* why) { throw EJpegError(std::string("JPEG error: ") + why); }

bool IsFrameHeader(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

TJpegFrame ReadJpegFrame(const void* data, size_t size, uint64_t maxPixels) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) Refuse("not a JPEG picture");
    size_t at = 2;
    while (true) {
        // Fill bytes (0xFF) may stand before a marker.
        if (at >= size || bytes[at] != 0xFF) Refuse("no frame header where a marker belongs");
        while (at < size && bytes[at] == 0xFF) ++at;
        if (at >= size) Refuse("cut short before its frame header");
        const uint8_t marker = bytes[at++];
        // These carry no length field or begin the picture data, so stepping on by a length would
        // go astray.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))
            Refuse("no frame header before its data");
        if (at + 2 > size) Refuse("cut short in a marker");
        const size_t length = size_t(bytes[at]) << 8 | bytes[at + 1];
        // The length counts its own two bytes, and `at` stands on them. The lower bound also keeps
        // the walk moving forward.
        if (length < 2 || at + length > size) Refuse("a marker segment runs past the end");
        if (IsFrameHeader(marker)) {
            if (length < 8) Refuse("frame header too short");
            TJpegFrame frame;
            frame.Height = bytes[at + 3] << 8 | bytes[at + 4];
            frame.Width = bytes[at + 5] << 8 | bytes[at + 6];
            frame.Components = bytes[at + 7];
            if (frame.Width == 0 || frame.Height == 0) Refuse("a picture without pixels");
            // Three components need 8 + 3 * 3 = 17 bytes.
            if (frame.Components == 0 || length < 8 + 3 * size_t(frame.Components)) Refuse("bad frame header");
            if (uint64_t(frame.Width) * uint64_t(frame.Height) > maxPixels) Refuse("picture too large");
            return frame;
        }
        at += length;
    }
}
