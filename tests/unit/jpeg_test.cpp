// The JPEG decoder: colour order and row layout of the delivered rows, and refusal of bad input.
#include "platform/picture/Jpeg.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

enum class Kind { Baseline, Progressive, Gray };

// Encodes a picture of one colour with libjpeg's own encoder, so every case states its input.
std::vector<uint8_t> Encode(int width, int height, Rgb colour, Kind kind) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so a failed encode stops the
    // test program and throws nothing.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Given a null pointer, libjpeg allocates the buffer and replaces it as the data grows. out
    // and outSize are final only after jpeg_finish_compress, and freeing the buffer is left to the
    // caller.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = kind == Kind::Gray ? 1 : 3;
    c.in_color_space = kind == Kind::Gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so the colour space comes first. Quality and
    // progression come after, since this call would reset them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (kind == Kind::Progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * c.input_components);
    for (int x = 0; x < width; ++x) {
        if (kind == Kind::Gray) {
            // A gray picture takes its level from r alone; g and b are ignored.
            row[x] = colour.r;
        } else {
            row[x * 3] = colour.r;
            row[x * 3 + 1] = colour.g;
            row[x * 3 + 2] = colour.b;
        }
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

// JPEG is lossy even at quality 95, so each channel may be off by up to 3.
void ExpectNear(int expected, int actual) { EXPECT_NEAR(expected, actual, 3); }

struct DecodeCase {
    const char* name;
    int width, height;
    Rgb colour;
    Kind kind;
    // Bytes per row, rounded up to a multiple of four: 51 pixels take 153 bytes and give 156, 7
    // take 21 and give 24, while 16 take 48 and need no padding.
    size_t stride;
};

TEST(Jpeg, DeliversTopDownBgrRowsPaddedToFourBytes) {
    const DecodeCase cases[] = {
        {"red, odd width", 51, 64, {255, 0, 0}, Kind::Baseline, 156},
        {"blue, progressive", 7, 3, {0, 0, 255}, Kind::Progressive, 24},
        {"mixed, width a multiple of four", 16, 16, {200, 100, 30}, Kind::Baseline, 48},
        {"gray expands to three equal bytes", 5, 9, {128, 128, 128}, Kind::Gray, 16},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> jpeg = Encode(c.width, c.height, c.colour, c.kind);
        TBgrImage image = DecodeJpeg(jpeg.data(), jpeg.size());
        EXPECT_EQ(c.width, image.Width);
        EXPECT_EQ(c.height, image.Height);
        EXPECT_EQ(c.stride, image.Stride);
        // The last row is padded too. The assertion also guards the indexing below, which would
        // otherwise run past a shorter buffer.
        ASSERT_EQ(c.stride * c.height, image.Pixels.size());
        for (int y : {0, c.height - 1}) {
            for (int x : {0, c.width - 1}) {
                const uint8_t* p = &image.Pixels[y * image.Stride + x * 3];
                ExpectNear(c.colour.b, p[0]);
                ExpectNear(c.colour.g, p[1]);
                ExpectNear(c.colour.r, p[2]);
            }
        }
    }
}

TEST(Jpeg, RefusesWhatIsNotAUsablePicture) {
    std::vector<uint8_t> good = Encode(40, 30, {1, 2, 3}, Kind::Baseline);
    // Start of image (2 bytes) and the JFIF segment (18 bytes) fill these 20, so the data ends
    // before any frame header.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
    std::vector<uint8_t> zeroWidth = good;
    // The frame header (SOF0, FF C0) holds the height and width after length and precision.
    for (size_t i = 0; i + 8 < zeroWidth.size(); ++i) {
        if (zeroWidth[i] == 0xFF && zeroWidth[i + 1] == 0xC0) {
            // From the marker at i: length at i + 2, precision at i + 4, height at i + 5 and width
            // at i + 7, each but the precision being two bytes.
            zeroWidth[i + 7] = 0;
            zeroWidth[i + 8] = 0;
            break;
        }
    }
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"noise", noise},
        {"cut inside the header", headerOnly},
        {"zero width", zeroWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeJpeg(c.bytes.data(), c.bytes.size()), EJpegError);
    }
}

TEST(Jpeg, RefusesTooManyPixelsBeforeDecoding) {
    std::vector<uint8_t> jpeg = Encode(40, 30, {1, 2, 3}, Kind::Baseline);
    // The picture has 1200 pixels. A limit of 1199 makes the constructor throw, and a limit of
    // exactly 1200 is accepted, so the limit is inclusive.
    EXPECT_THROW(TJpegDecoder(jpeg.data(), jpeg.size(), 40 * 30 - 1), EJpegError);
    TJpegDecoder decoder(jpeg.data(), jpeg.size(), 40 * 30);
    EXPECT_EQ(40, decoder.Width());
}

TEST(Jpeg, TruncatedDataStillGivesAWholePicture) {
    std::vector<uint8_t> jpeg = Encode(64, 64, {10, 200, 10}, Kind::Baseline);
    size_t scan = 0;
    // Inside the coded data an FF byte is followed by a stuffed 00, so this pair cannot turn up
    // there by chance.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    // The scan header of three components takes 14 bytes, which leaves 6 bytes of coded data for
    // 64 by 64 pixels.
    jpeg.resize(scan + 20);  // the scan header and a few bytes of the first blocks
    TBgrImage image = DecodeJpeg(jpeg.data(), jpeg.size());
    EXPECT_EQ(64, image.Height);
    // A row of 64 pixels is 192 bytes, already a multiple of four, so the full size is 12288
    // bytes.
    EXPECT_EQ(64 * 3 * 64u, image.Pixels.size());
}

TEST(Jpeg, TheNameClashPictureDecodesAt51By64) {
    std::ifstream in(std::string(TS_SOURCE_DIR) + "/forms/pictures/ChooseImage.jpg", std::ios::binary);
    ASSERT_TRUE(in) << "forms/pictures/ChooseImage.jpg missing";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TBgrImage image = DecodeJpeg(bytes.data(), bytes.size());
    EXPECT_EQ(51, image.Width);
    EXPECT_EQ(64, image.Height);
}

}  // namespace
