/*
 * Encodes a small image to PNG bytes in memory and decodes it again, expecting identical pixels,
 * then checks that truncated bytes and a mismatched pixel buffer are refused.
 */
#include "engine/render/png_io.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

TEST(PngIo, PixelsSurviveEncodeAndDecodeAndBadBytesAreRefused) {
    RgbaImage img;
    img.width = 7;
    img.height = 3;
    for (int i = 0; i < img.width * img.height; ++i)
        img.pixels.insert(img.pixels.end(),
                          {uint8_t(i * 11), uint8_t(255 - i), uint8_t(i * 3), uint8_t(i % 2 ? 255 : 40)});
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_TRUE(encodePng(img, bytes, err)) << err;
    RgbaImage back;
    ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), back, err)) << err;
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, img.pixels);

    // Nothing at all, the eight-byte PNG signature alone, and a file broken off halfway.
    for (size_t cut : {size_t(0), size_t(8), bytes.size() / 2}) {
        RgbaImage none;
        EXPECT_FALSE(decodePng(bytes.data(), cut, none, err)) << "cut at " << cut;
        EXPECT_FALSE(err.empty());
    }
    RgbaImage wrong = img;
    // Leaves 83 bytes where 7 * 3 * 4 = 84 are needed.
    wrong.pixels.pop_back();
    EXPECT_FALSE(encodePng(wrong, bytes, err));
}

} // namespace
} // namespace ws::test
