/*
 * Paints the icon pixel by pixel from a few simple shapes, placed in unit coordinates so the same
 * numbers serve every size. For each pixel centre, makeAppIcon gets a shape's coverage from 0 to 1
 * and blends its colour over what is there, so later shapes cover earlier ones. The rounded tile
 * adds no colour; its coverage becomes the alpha.
 */
#include "engine/platform/app_icon.h"

#include <algorithm>
#include <cmath>

namespace ws {

namespace {
struct Rgb {
    float r, g, b;
};

// Coverage of an axis-aligned rounded box at pixel centre (px, py), all in unit coordinates.
float roundedBox(float px, float py, float x0, float y0, float x1, float y1, float radius, float pixel) {
    // The nearest point of the box shrunk by radius; the distance to it, less radius, is negative
    // inside the shape. Each side must be at least twice radius, or std::clamp gets crossed
    // bounds.
    float cx = std::clamp(px, x0 + radius, x1 - radius);
    float cy = std::clamp(py, y0 + radius, y1 - radius);
    float d = std::hypot(px - cx, py - cy) - radius;
    // Fades over one pixel: 0.5 on the edge, 1 from half a pixel inside, 0 from half a pixel
    // outside.
    return std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
}

float disc(float px, float py, float cx, float cy, float r, float pixel) {
    return std::clamp(0.5f - (std::hypot(px - cx, py - cy) - r) / pixel, 0.0f, 1.0f);
}
} // namespace

RgbaImage makeAppIcon(int size) {
    RgbaImage img;
    // The floor of 8 also keeps zero or negative sizes out of the division below.
    img.width = img.height = std::max(size, 8);
    img.pixels.assign(size_t(img.width) * size_t(img.height) * 4, 0);
    const float pixel = 1.0f / float(img.width);
    const Rgb skyTop{0.33f, 0.62f, 0.95f}, skyLow{0.70f, 0.88f, 1.0f};
    const Rgb grass{0.42f, 0.74f, 0.36f}, body{0.86f, 0.22f, 0.20f}, cab{0.96f, 0.78f, 0.25f};
    const Rgb dark{0.18f, 0.20f, 0.24f};
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            float u = (float(x) + 0.5f) * pixel, v = (float(y) + 0.5f) * pixel; // v grows downwards
            float tile = roundedBox(u, v, 0.02f, 0.02f, 0.98f, 0.98f, 0.18f, pixel);
            Rgb c{skyTop.r + (skyLow.r - skyTop.r) * v, skyTop.g + (skyLow.g - skyTop.g) * v,
                  skyTop.b + (skyLow.b - skyTop.b) * v};
            auto paint = [&](const Rgb& p, float a) {
                c.r += (p.r - c.r) * a;
                c.g += (p.g - c.g) * a;
                c.b += (p.b - c.b) * a;
            };
            // At size 64, row 47 has v = 0.7422 and gets about 0.14 grass; row 48 is fully
            // covered.
            paint(grass, std::clamp((v - 0.74f) / pixel, 0.0f, 1.0f));
            paint(dark, roundedBox(u, v, 0.10f, 0.76f, 0.90f, 0.80f, 0.01f, pixel));   // rail
            paint(body, roundedBox(u, v, 0.14f, 0.42f, 0.64f, 0.70f, 0.05f, pixel));   // boiler
            paint(cab, roundedBox(u, v, 0.56f, 0.28f, 0.86f, 0.70f, 0.04f, pixel));    // cab
            paint(skyLow, roundedBox(u, v, 0.63f, 0.34f, 0.79f, 0.46f, 0.02f, pixel)); // window
            paint(dark, roundedBox(u, v, 0.20f, 0.26f, 0.30f, 0.44f, 0.02f, pixel));   // chimney
            for (float wx : {0.26f, 0.46f, 0.72f}) paint(dark, disc(u, v, wx, 0.72f, 0.075f, pixel));
            uint8_t* p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            // Colour is not multiplied by alpha.
            p[3] = uint8_t(std::lround(tile * 255));
        }
    }
    return img;
}

} // namespace ws
