// The frame header the program reads itself before handing a picture to the system: the size
// libjpeg finds in every picture of the corpus, and a clear refusal for what is no picture,
// is cut short before its frame header, or is too large.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/picture/Jpeg.h"
#include "platform/picture/JpegFrame.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(JpegFrame, GivesTheSizeLibjpegFinds) {
    int pictures = 0;
    for (const char* folder : {"/forms/pictures", "/fuzz/corpus/jpeg"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TS_SOURCE_DIR) + folder)) {
            if (entry.path().extension() != ".jpg" || entry.path().filename() == "truncated.jpg") continue;
            const std::string bytes = ReadFile(entry.path());
            const TBgrImage image = DecodeJpeg(bytes.data(), bytes.size());
            const TJpegFrame frame = ReadJpegFrame(bytes.data(), bytes.size());
            EXPECT_EQ(frame.Width, image.Width) << entry.path();
            EXPECT_EQ(frame.Height, image.Height) << entry.path();
            ++pictures;
        }
    EXPECT_GE(pictures, 6);
}

TEST(JpegFrame, RefusesWhatItCannotMeasure) {
    const std::string picture = ReadFile(std::string(TS_SOURCE_DIR) + "/forms/pictures/ChooseImage.jpg");
    const size_t frameAt = picture.find("\xFF\xC0");
    ASSERT_NE(frameAt, std::string::npos);
    std::string noPixels = picture;
    noPixels[frameAt + 5] = noPixels[frameAt + 6] = 0;  // height 0
    std::string huge = picture;
    huge[frameAt + 5] = huge[frameAt + 7] = '\x7F';  // 32,000 by 32,000
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a JPEG", "GIF89a and so on"},
        {"start of image only", "\xFF\xD8"},
        {"cut inside the frame header", picture.substr(0, frameAt + 6)},
        {"cut before the frame header", picture.substr(0, frameAt)},
        {"data before any frame header", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)},
        {"a segment longer than the file", std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6)},
        {"no pixels", noPixels},
        {"more pixels than allowed", huge},
    };
    for (const auto& c : cases) EXPECT_THROW(ReadJpegFrame(c.bytes.data(), c.bytes.size()), EJpegError) << c.what;
}
