#pragma once
// Pictures for image widgets: RGBA pixels made at run time (a downloaded icon) or loaded as
// sprite assets from assets/sprites/<name>.png.
#include "engine/core/registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ws {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes, rows from the top

    bool empty() const { return width <= 0 || height <= 0; }
    // Decodes PNG bytes. Returns nullptr (and the reason in `error`) for anything that is not a
    // valid PNG or is larger than maxSide pixels on a side; the bytes may come from the network.
    static std::shared_ptr<Picture> fromPng(const uint8_t* data, size_t size, std::string* error = nullptr);
    static std::shared_ptr<Picture> fromPng(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
        return fromPng(bytes.data(), bytes.size(), error);
    }
    static std::shared_ptr<Picture> fromPngFile(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<Picture> solid(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                          uint8_t a = 255);

    static constexpr int maxSide = 4096;
};

// A PNG under assets/sprites. Its size is read when the asset loads; the pixels are decoded on
// first use (headless runs never need them).
class Sprite : public Asset {
public:
    static const char* assetKind() { return "sprite"; }
    std::string path;
    int width = 0;
    int height = 0;

    std::shared_ptr<const Picture> picture() const;

private:
    mutable std::shared_ptr<const Picture> pixels_;
};

void registerSpriteAssets();

} // namespace ws
