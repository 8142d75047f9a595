// The name-clash picture as the Windows program loads it: a 24-bit top-down bitmap section of
// the picture's size, whose pixels are the decoded rows; bad bytes raise instead of ending.
#include "platform/picture/JpegBitmap.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/picture/Jpeg.h"

namespace {

std::string ReadForm(const char* name) {
    std::ifstream in(std::string("Z:") + TS_SOURCE_DIR + "/forms/pictures/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(JpegBitmap, HoldsTheDecodedRowsTopDown) {
    std::string jpeg = ReadForm("ChooseImage.jpg");
    ASSERT_FALSE(jpeg.empty());
    TJpegBitmap bitmap(jpeg.data(), jpeg.size());
    ASSERT_NE(nullptr, bitmap.Handle());
    DIBSECTION dib{};
    ASSERT_EQ(int(sizeof dib), GetObjectA(bitmap.Handle(), sizeof dib, &dib));
    EXPECT_EQ(51, dib.dsBm.bmWidth);
    EXPECT_EQ(64, dib.dsBm.bmHeight);
    EXPECT_EQ(24, dib.dsBm.bmBitsPixel);
    // Equal bytes in the same order: the rows run top-down as decoded.
    TBgrImage expected = DecodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_EQ(expected.Stride, size_t(dib.dsBm.bmWidthBytes));
    EXPECT_EQ(0, memcmp(expected.Pixels.data(), dib.dsBm.bmBits, expected.Pixels.size()));
}

// The system decodes the program's own pictures to the bytes libjpeg gives.
TEST(JpegBitmap, OwnPicturesAreLibjpegsBytes) {
    for (const char* name : {"ChooseImage.jpg", "Banner.jpg"}) {
        const std::string jpeg = ReadForm(name);
        ASSERT_FALSE(jpeg.empty()) << name;
        TJpegBitmap bitmap(jpeg.data(), jpeg.size());
        DIBSECTION dib{};
        ASSERT_EQ(int(sizeof dib), GetObjectA(bitmap.Handle(), sizeof dib, &dib)) << name;
        const TBgrImage expected = DecodeJpeg(jpeg.data(), jpeg.size());
        ASSERT_EQ(expected.Width, dib.dsBm.bmWidth) << name;
        ASSERT_EQ(expected.Height, dib.dsBm.bmHeight) << name;
        EXPECT_EQ(0, memcmp(expected.Pixels.data(), dib.dsBm.bmBits, expected.Pixels.size())) << name;
    }
}

TEST(JpegBitmap, BadBytesRaiseJpegError) {
    const char noise[] = "\xFF\xD8\xFF\xC0 not really a picture";
    EXPECT_THROW(TJpegBitmap(noise, sizeof noise), EJpegError);
    // A picture cut after its frame header: the system refuses it (libjpeg would warn and
    // decode a grey rest).
    const std::string jpeg = ReadForm("ChooseImage.jpg");
    const std::string cut = jpeg.substr(0, jpeg.size() / 2);
    EXPECT_THROW(TJpegBitmap(cut.data(), cut.size()), EJpegError);
}

}  // namespace
