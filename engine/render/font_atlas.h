#pragma once
// Glyphs rasterised by FreeType into one coverage atlas, at the exact pixel size they are drawn
// at, so scaled UI text stays sharp. Faces are found by family name and style among the DejaVu
// fonts (/usr/share/fonts/truetype/dejavu) and assets/fonts. No GL here: the UI renderer uploads
// the atlas pixels when they change.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

struct Glyph {
    bool valid = false;
    float advance = 0;          // pixels to the next pen position
    int width = 0, height = 0;  // bitmap size
    int left = 0, top = 0;      // bitmap offset from the pen: right, and up from the baseline
    int atlasX = 0, atlasY = 0; // bitmap place in the atlas (rows from the top)
};

struct FontMetrics {
    float ascender = 0;  // pixels above the baseline
    float descender = 0; // pixels below it (positive)
    float lineHeight = 0;
};

class FontAtlas {
public:
    // Starts at `size` texels square and doubles, keeping every glyph where it is, up to maxSize.
    explicit FontAtlas(int size = 512, int maxSize = 2048);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // A face by family ("DejaVuSans", "DejaVuSerif", "DejaVuSansMono", or a file stem under
    // assets/fonts) and style. Unknown families fall back to DejaVu Sans; -1 only when no font
    // can be opened at all.
    int face(std::string_view family, bool bold, bool italic);
    std::string faceFile(int face) const;

    FontMetrics metrics(int face, int pixelSize);
    // The glyph of a code point at a pixel size, rasterised on first use. An atlas full at its
    // largest size is cleared and refilled (generation() changes), so callers ask again each
    // time they lay out.
    const Glyph& glyph(int face, int pixelSize, char32_t codepoint);
    float kerning(int face, int pixelSize, char32_t left, char32_t right);

    int size() const { return size_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; } // size * size coverage bytes
    // Pixels at (whiteX, whiteY) are fully covered: plain rectangles draw from there.
    int whiteX() const { return 1; }
    int whiteY() const { return 1; }
    unsigned generation() const { return generation_; }
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

    // Decodes one code point from UTF-8 at `i` and advances `i`; invalid bytes read as U+FFFD.
    static char32_t nextCodepoint(std::string_view s, size_t& i);

private:
    struct Impl;
    void reset();
    bool grow();
    bool place(int w, int h, int& x, int& y);

    std::unique_ptr<Impl> impl_;
    int size_;
    int maxSize_;
    std::vector<uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    unsigned generation_ = 1;
    bool dirty_ = true;
};

} // namespace ws
