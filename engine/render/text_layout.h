#pragma once
// Lays out styled text in a box, in screen pixels, as quads into the font atlas. Pen positions
// and baselines land on whole pixels so glyphs are drawn texel for pixel.
#include "engine/core/math.h"
#include "engine/render/font_atlas.h"

#include <string>
#include <string_view>
#include <vector>

namespace ws {

struct TextSpan {
    std::string_view text;
    Color color{1, 1, 1, 1};
    bool bold = false;
    bool italic = false;
    int pixelSize = 14;
};

struct TextBox {
    float x = 0, y = 0, width = 0, height = 0; // pixels, origin bottom-left
    int hAlign = 0;                            // 0 left, 1 centre, 2 right
    int vAlign = 0;                            // 0 top, 1 middle, 2 bottom
    bool wrap = true;                          // break lines at the box's width
    bool truncate = true;                      // drop lines below the box (the first always shows)
    float lineSpacing = 1;
    std::string_view family = "DejaVuSans";
};

struct GlyphQuad {
    float x0, y0, x1, y1; // pixels, origin bottom-left
    int u0, v0, u1, v1;   // atlas texels, rows from the top
    Color color;
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    Vec2 size{0, 0}; // of the laid-out block (widest line, all lines' heights)
    int lines = 0;
    unsigned atlasGeneration = 0; // quads are valid while the atlas keeps this generation
};

// Fills `out` (reusing its storage). With quads false only the size and line count are worked out.
void layoutText(FontAtlas& atlas, const std::vector<TextSpan>& spans, const TextBox& box, TextLayout& out,
                bool quads = true);

} // namespace ws
