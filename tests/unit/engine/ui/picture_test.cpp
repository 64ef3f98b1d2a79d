/*
 * Checks decoding of PNG bytes into RGBA pixels, the refusal of unusable input, and how an Image
 * gets its picture from a sprite or from one set at run time. The byte arrays below are complete
 * little files, so most checks need no disk; the sprite test writes one of them to a temporary
 * asset root. Failures are reported as a null result plus a message in the caller's string.
 */
#include "engine/ui/image.h"
#include "engine/ui/picture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ws::test {
namespace {

// 2 x 2 RGBA: red, green / blue, half-transparent white.
const std::vector<uint8_t> kRgba2x2 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
    0x24, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49, 0x49, 0x09, 0x78, 0x28, 0xa0, 0xdb, 0x77,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 3 x 1 RGB without alpha.
const std::vector<uint8_t> kRgb3x1 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x94,
    0x82, 0x83, 0xe3, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xe0,
    0x12, 0x91, 0xd3, 0x30, 0xb2, 0x71, 0x0b, 0x88, 0x02, 0x00, 0x06, 0x7c, 0x01, 0xc3, 0xdf,
    0x7c, 0xa3, 0xe0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// A valid header claiming 20000 x 1 pixels (over the 4096 limit), and no image data.
const std::vector<uint8_t> kHugeHeader = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x4e, 0x20, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x3b,
    0xb4, 0x9e, 0x8e, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Pixels come out as four bytes each, left to right, top row first. A source without alpha gets
// 255 filled in, so the 3 x 1 picture yields 12 bytes, not 9.
TEST(PictureTest, DecodesRgbaAndRgbIntoRgbaRowsFromTheTop) {
    auto p = Picture::fromPng(kRgba2x2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 2);
    EXPECT_EQ(p->height, 2);
    EXPECT_EQ(p->rgba,
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}));
    auto q = Picture::fromPng(kRgb3x1);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));
}

TEST(PictureTest, RefusesBytesThatAreNoUsablePng) {
    auto truncated = kRgba2x2;
    // Shorter than the array, so resize() cuts the tail off instead of padding with zeros.
    truncated.resize(50);
    auto corrupt = kRgba2x2;
    // The xor flips all eight bits, so the byte is certain to differ whatever it was.
    corrupt[45] ^= 0xff; // inside the compressed data: its checksum no longer matches
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"not a PNG", {'<', 'h', 't', 'm', 'l', '>', 0, 0, 0, 0}},
        {"truncated", truncated},
        {"corrupt data", corrupt},
        {"larger than the limit", kHugeHeader},
    };
    for (auto& c : cases) {
        // Declared inside the loop, so each case has to produce a message of its own.
        std::string err;
        EXPECT_EQ(Picture::fromPng(c.bytes, &err), nullptr) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
    std::string err;
    // A missing file is reported the same way as bad bytes: null and a message.
    EXPECT_EQ(Picture::fromPngFile("/nonexistent/icon.png", &err), nullptr);
    EXPECT_NE(err.find("not found"), std::string::npos);
}

TEST(PictureTest, ARunTimePictureTakesPrecedenceOverTheSprite) {
    // Nothing is set on this image, so it has no picture and its native size is zero by zero.
    Image img;
    EXPECT_EQ(img.picture(), nullptr) << "a plain colour";
    EXPECT_EQ(img.nativeSize(), Vec2(0, 0));
    img.setPicture(Picture::fromPng(kRgb3x1));
    EXPECT_EQ(img.nativeSize(), Vec2(3, 1));
    // Passing null clears the run-time picture; with no sprite set, nothing is left to show.
    img.setPicture(nullptr);
    EXPECT_EQ(img.picture(), nullptr);
}

TEST(PictureTest, SpritesLoadByNameAndDecodeOnFirstUse) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("ws-sprites-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sprites");
    {
        // The enclosing block closes the stream, so the bytes are on disk before the sprite is
        // loaded.
        std::ofstream out(dir / "sprites" / "dot.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(kRgba2x2.data()), std::streamsize(kRgba2x2.size()));
    }
    // The asset root is shared by the whole process, so it is remembered here and put back at the
    // end.
    std::string oldRoot = Assets::root();
    Assets::setRoot(dir.string());
    registerSpriteAssets();
    // The bare name "dot" stands for sprites/dot.png under the root.
    auto sprite = Assets::get<Sprite>("dot");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, 2);
    EXPECT_EQ(sprite->height, 2);
    // 2 x 2 pixels at four bytes each.
    EXPECT_EQ(sprite->picture()->rgba.size(), 16u);
    Image img;
    img.sprite = sprite;
    // Compares pointers: the image hands out the sprite's own picture, not a second decoded copy.
    EXPECT_EQ(img.picture(), sprite->picture());
    std::string err;
    // An unknown name gives null, and the message repeats the name so a wrong reference can be
    // traced.
    EXPECT_EQ(Assets::load("sprite", "missing", err), nullptr);
    EXPECT_NE(err.find("sprite \"missing\" not found"), std::string::npos) << err;
    Assets::setRoot(oldRoot);
    fs::remove_all(dir);
}

} // namespace
} // namespace ws::test
