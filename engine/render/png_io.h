#pragma once
// PNG files and bytes to and from plain RGBA8 pixels (rows top to bottom).
#include <cstdint>
#include <string>
#include <vector>

namespace ws {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool decodePng(const uint8_t* data, size_t size, RgbaImage& out, std::string& error);
bool readPng(const std::string& path, RgbaImage& out, std::string& error);
bool encodePng(const RgbaImage& image, std::vector<uint8_t>& out, std::string& error);
bool writePng(const std::string& path, const RgbaImage& image, std::string& error);

} // namespace ws
