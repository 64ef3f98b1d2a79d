/*
 * Finds font files, rasterises glyphs with FreeType and packs them into one square coverage image.
 * face() turns a family and style into an index, which the other calls take as their handle.
 * glyph() answers from a cache or renders the bitmap, has place() find room for it and copies it
 * into the pixels. When there is no room the image grows, and at its largest size it is wiped by
 * reset(), which drops all cached glyphs. dirty_ marks changed pixels, while generation_ changes
 * only when earlier atlas positions stop being valid.
 */
#include "engine/render/font_atlas.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

namespace ws {

namespace {
constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/dejavu";

// Packs the face from bit 48 up, the pixel size into bits 32 to 47 and the code point into the low
// 32: face 1, size 16, 'A' gives 0x0001001000000041.
uint64_t glyphKey(int face, int px, char32_t cp) {
    return (uint64_t(uint32_t(face)) << 48) | (uint64_t(uint32_t(px) & 0xffff) << 32) | uint64_t(cp);
}
} // namespace

struct FontAtlas::Impl {
    FT_Library lib = nullptr;
    struct Face {
        std::string key; // family + style asked for
        std::string file;
        FT_Face ft = nullptr;
        int sizeSet = 0;
    };
    std::vector<Face> faces;
    std::unordered_map<uint64_t, Glyph> glyphs;
    // Stays at its defaults, with valid false and no advance; handed out when a glyph cannot be
    // produced.
    Glyph missing;

    FT_Face sized(int face, int px) {
        Face& f = faces[size_t(face)];
        if (f.sizeSet != px) {
            FT_Set_Pixel_Sizes(f.ft, 0, FT_UInt(px));
            f.sizeSet = px;
        }
        return f.ft;
    }
};

// maxSize_ is computed from size_, which works because size_ is declared before it in the class.
FontAtlas::FontAtlas(int size, int maxSize)
    : impl_(std::make_unique<Impl>()), size_(std::max(size, 64)), maxSize_(std::max(maxSize, size_)) {
    if (FT_Init_FreeType(&impl_->lib) != 0) {
        logError("fonts: FreeType did not start");
        // A null library makes face() return -1, and the calls that take a face then answer with
        // empty results instead of reaching FreeType.
        impl_->lib = nullptr;
    }
    reset();
}

FontAtlas::~FontAtlas() {
    // Faces go before the library, because FT_Done_FreeType would free them itself and leave these
    // pointers dangling.
    for (auto& f : impl_->faces) FT_Done_Face(f.ft);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

void FontAtlas::reset() {
    pixels_.assign(size_t(size_) * size_t(size_), 0);
    // A 3 x 3 covered block at the corner; its centre texel samples as solid under filtering.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pixels_[size_t(y * size_ + x)] = 255;
    // The first shelf starts right of the solid block with one empty texel between, and is 4 high
    // so that the next shelf clears the block too.
    shelfX_ = 4;
    shelfY_ = 0;
    shelfH_ = 4;
    impl_->glyphs.clear();
    // Tells callers that atlas positions they kept now point at wiped or reused texels.
    ++generation_;
    dirty_ = true;
}

// Each old row is copied to the same x and y, so glyph positions hold and generation_ stays as it
// is. Texture coordinates already divided by the old size() do not hold.
bool FontAtlas::grow() {
    if (size_ * 2 > maxSize_) return false;
    int bigger = size_ * 2;
    std::vector<uint8_t> p(size_t(bigger) * size_t(bigger), 0);
    for (int y = 0; y < size_; ++y) std::copy_n(&pixels_[size_t(y * size_)], size_, &p[size_t(y * bigger)]);
    pixels_ = std::move(p);
    // The new room is below the old square and to its right; the open shelf may now run on.
    size_ = bigger;
    dirty_ = true;
    return true;
}

bool FontAtlas::place(int w, int h, int& x, int& y) {
    if (w + 1 > size_ || h + 1 > size_) return false;
    // With size 512 and shelfX_ 500, a glyph 20 wide needs 521, so a new shelf opens below the
    // tallest glyph of this one. That move is kept even if the height check then fails, and a
    // retry after grow() continues on the new shelf.
    if (shelfX_ + w + 1 > size_) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > size_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1; // one empty texel between glyphs keeps filtering from bleeding
    shelfH_ = std::max(shelfH_, h + 1);
    return true;
}

int FontAtlas::face(std::string_view family, bool bold, bool italic) {
    if (!impl_->lib) return -1;
    // Bold DejaVuSans becomes "DejaVuSans|b". Only successful lookups are stored, so a family that
    // finds no file is searched for again on each call.
    std::string key = std::string(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
    for (size_t i = 0; i < impl_->faces.size(); ++i)
        if (impl_->faces[i].key == key) return int(i);

    namespace fs = std::filesystem;
    std::vector<std::string> suffixes;
    if (bold && italic)
        suffixes = {"-BoldOblique", "-BoldItalic", "-Bold", ""};
    else if (bold)
        suffixes = {"-Bold", ""};
    else if (italic)
        suffixes = {"-Oblique", "-Italic", ""};
    else
        suffixes = {""};
    // The asset folder comes first, so a font there wins over a system font with the same file
    // name.
    std::vector<fs::path> dirs = {fs::path(Assets::path("fonts")), fs::path(kSystemFonts)};
    std::string fam(family);
    // Only plain file stems: a family name never reaches outside the font folders.
    if (fam.empty() || fam.find('/') != std::string::npos || fam.find("..") != std::string::npos)
        fam = "DejaVuSans";
    std::string file;
    // Every style of the wanted family is tried before the fallback family: bold "Foo" with only
    // Foo.ttf present gives the plain Foo, not DejaVuSans-Bold.
    for (const std::string& base : {fam, std::string("DejaVuSans")}) {
        for (auto& sfx : suffixes) {
            for (auto& d : dirs) {
                fs::path p = d / (base + sfx + ".ttf");
                std::error_code ec;
                if (fs::exists(p, ec)) {
                    file = p.string();
                    break;
                }
            }
            if (!file.empty()) break;
        }
        if (!file.empty()) break;
    }
    if (file.empty()) {
        logError("fonts: no font for \"{}\" and no DejaVu Sans in {}", fam, kSystemFonts);
        return -1;
    }
    // Styles that map to the same file share one face.
    for (size_t i = 0; i < impl_->faces.size(); ++i)
        if (impl_->faces[i].file == file) {
            impl_->faces.push_back({key, file, nullptr, 0});
            // The destructor calls FT_Done_Face once per entry, so each entry needs its own
            // reference. Entries are reached by index here because push_back may have moved them.
            FT_Reference_Face(impl_->faces[i].ft);
            impl_->faces.back().ft = impl_->faces[i].ft;
            return int(impl_->faces.size() - 1);
        }
    FT_Face ft = nullptr;
    if (FT_New_Face(impl_->lib, file.c_str(), 0, &ft) != 0) {
        logError("fonts: cannot open {}", file);
        return -1;
    }
    impl_->faces.push_back({key, file, ft, 0});
    return int(impl_->faces.size() - 1);
}

std::string FontAtlas::faceFile(int face) const {
    return face >= 0 && size_t(face) < impl_->faces.size() ? impl_->faces[size_t(face)].file : std::string();
}

FontMetrics FontAtlas::metrics(int face, int px) {
    FontMetrics m;
    if (face < 0 || size_t(face) >= impl_->faces.size() || px <= 0) return m;
    FT_Face f = impl_->sized(face, px);
    // FreeType measures in 1/64 pixel, so 960 is 15 pixels. Its descender is negative below the
    // baseline, hence the sign change on the next line.
    m.ascender = float(f->size->metrics.ascender) / 64.0f;
    m.descender = -float(f->size->metrics.descender) / 64.0f;
    m.lineHeight = float(f->size->metrics.height) / 64.0f;
    return m;
}

// The returned reference survives later insertions into the map but not a reset(), which any later
// glyph() call may trigger.
const Glyph& FontAtlas::glyph(int face, int px, char32_t cp) {
    if (face < 0 || size_t(face) >= impl_->faces.size() || px <= 0 || px > 512) return impl_->missing;
    uint64_t key = glyphKey(face, px, cp);
    if (auto it = impl_->glyphs.find(key); it != impl_->glyphs.end()) return it->second;
    FT_Face f = impl_->sized(face, px);
    FT_UInt index = FT_Get_Char_Index(f, FT_ULong(cp));
    // The test for '?' ends the recursion: a font without a question mark draws its own glyph 0
    // instead.
    if (index == 0 && cp != U'?') {
        // Characters the font lacks show as a question mark rather than vanishing.
        Glyph g = glyph(face, px, U'?');
        return impl_->glyphs[key] = g;
    }
    // Hinted, anti-aliased bitmaps at the drawn size: crisp at every scale.
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0 ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return impl_->missing;
    const FT_Bitmap& bm = f->glyph->bitmap;
    Glyph g;
    g.valid = true;
    g.advance = float(f->glyph->advance.x) / 64.0f;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.left = f->glyph->bitmap_left;
    g.top = f->glyph->bitmap_top;
    // A space has no bitmap; it takes no atlas room and is still valid, with only its advance.
    if (g.width > 0 && g.height > 0) {
        int x = 0, y = 0;
        bool placed = place(g.width, g.height, x, y);
        while (!placed && grow()) placed = place(g.width, g.height, x, y);
        // Last resort at the largest size: everything is wiped, and a glyph too big even for the
        // empty atlas is given up.
        if (!placed) {
            reset();
            if (!place(g.width, g.height, x, y)) return impl_->missing;
            f = impl_->sized(face, px);
            FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
            FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL);
        }
        const FT_Bitmap& b = f->glyph->bitmap;
        for (int row = 0; row < g.height; ++row)
            std::copy_n(b.buffer + ptrdiff_t(row) * b.pitch, g.width, &pixels_[size_t((y + row) * size_ + x)]);
        g.atlasX = x;
        g.atlasY = y;
        dirty_ = true;
    }
    return impl_->glyphs[key] = g;
}

float FontAtlas::kerning(int face, int px, char32_t left, char32_t right) {
    if (face < 0 || size_t(face) >= impl_->faces.size()) return 0;
    FT_Face f = impl_->sized(face, px);
    if (!FT_HAS_KERNING(f)) return 0;
    // Zeroed first, so a failed lookup yields no kerning.
    FT_Vector k{};
    FT_Get_Kerning(f, FT_Get_Char_Index(f, FT_ULong(left)), FT_Get_Char_Index(f, FT_ULong(right)),
                   FT_KERNING_DEFAULT, &k);
    return float(k.x) / 64.0f;
}

// Needs i < s.size(). It moves i forward by at least one byte, so a decoding loop ends even on
// broken text.
char32_t FontAtlas::nextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The lead byte's high bits give the number of bytes that follow; -1 marks a stray
    // continuation byte or an impossible lead.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) return ++i, char32_t(c);
    if (extra < 0 || i + size_t(extra) >= s.size()) return ++i, U'\uFFFD';
    char32_t cp = extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + size_t(k));
        // The offending byte is not consumed, since it may start a character: E2 41 42 reads as
        // U+FFFD, then A, then B.
        if ((cc >> 6) != 2) {
            i += size_t(k);
            return U'\uFFFD';
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (cc & 0x3f);
    }
    i += size_t(extra) + 1;
    return cp;
}

} // namespace ws
