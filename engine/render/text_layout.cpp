/*
 * Turns styled spans into lines and glyph quads in three passes over shared scratch vectors. The
 * text is decoded into items with their advances, the items are cut into lines at newlines and at
 * the box's width, and the lines that fit are aligned and their glyphs emitted. Lines refer to
 * items, and items to spans, by index, so the vectors are cleared and refilled together. The entry
 * point repeats the whole run when asking for glyphs emptied the atlas on the way.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace ws {

namespace {

struct Item {
    char32_t cp;
    uint16_t span;
    float advance;
};

// Items [begin, end) of one line. The width leaves out trailing blanks, though the range still
// holds them.
struct Line {
    size_t begin, end;
    float width;
    float ascender, descender, height;
};

struct SpanFace {
    int face;
    int px;
    FontMetrics m;
};

// Scratch kept between calls: layout runs on the frame thread only.
std::vector<Item> g_items;
std::vector<Line> g_lines;
std::vector<SpanFace> g_faces;

// Returns false when the atlas changed generation during the run, as quads already written may
// then point at replaced texels. No spans, or no face for the first one, gives an empty result and
// counts as success.
bool layoutOnce(FontAtlas& atlas, const std::vector<TextSpan>& spans, const TextBox& box, TextLayout& out,
                bool quads) {
    const unsigned generation = atlas.generation();
    out.quads.clear();
    out.size = {0, 0};
    out.lines = 0;
    g_items.clear();
    g_lines.clear();
    g_faces.clear();
    for (const TextSpan& s : spans) {
        SpanFace f;
        f.px = std::clamp(s.pixelSize, 1, 512);
        f.face = atlas.face(box.family, s.bold, s.italic);
        f.m = atlas.metrics(f.face, f.px);
        g_faces.push_back(f);
    }
    if (spans.empty() || g_faces[0].face < 0) return true;

    for (size_t si = 0; si < spans.size(); ++si) {
        std::string_view t = spans[si].text;
        const SpanFace& f = g_faces[si];
        for (size_t i = 0; i < t.size();) {
            char32_t cp = FontAtlas::nextCodepoint(t, i);
            if (cp == U'\r') continue;
            float adv = 0;
            if (cp != U'\n') {
                // A tab is four spaces wide. Kerning with the character before is folded into this
                // advance, but only inside one span, since two spans may differ in face or size.
                adv = atlas.glyph(f.face, f.px, cp == U'\t' ? U' ' : cp).advance * (cp == U'\t' ? 4.0f : 1.0f);
                if (!g_items.empty() && g_items.back().span == si && g_items.back().cp != U'\n')
                    adv += atlas.kerning(f.face, f.px, g_items.back().cp, cp);
            }
            g_items.push_back({cp, uint16_t(si), adv});
        }
    }

    auto closeLine = [&](size_t b, size_t e) {
        Line l{b, e, 0, 0, 0, 0};
        size_t visibleEnd = e;
        while (visibleEnd > b && (g_items[visibleEnd - 1].cp == U' ' || g_items[visibleEnd - 1].cp == U'\t'))
            --visibleEnd;
        for (size_t i = b; i < visibleEnd; ++i) l.width += g_items[i].advance;
        // An empty line takes the style of the text just before it.
        size_t from = b < e ? b : (b > 0 ? b - 1 : 0);
        size_t to = b < e ? e : std::min(from + 1, g_items.size());
        for (size_t i = from; i < to; ++i) {
            const FontMetrics& m = g_faces[g_items[i].span].m;
            l.ascender = std::max(l.ascender, m.ascender);
            l.descender = std::max(l.descender, m.descender);
            l.height = std::max(l.height, m.lineHeight);
        }
        // With no items at all, as for one span of empty text, the line still gets the first
        // span's height: the result is one line, not none.
        if (l.height == 0) {
            const FontMetrics& m = g_faces[0].m;
            l.ascender = m.ascender, l.descender = m.descender, l.height = m.lineHeight;
        }
        g_lines.push_back(l);
    };

    const bool wrap = box.wrap && box.width > 0;
    size_t lineStart = 0;
    float pen = 0;
    size_t lastSpace = SIZE_MAX;
    for (size_t i = 0; i < g_items.size(); ++i) {
        const Item& it = g_items[i];
        if (it.cp == U'\n') {
            closeLine(lineStart, i);
            lineStart = i + 1, pen = 0, lastSpace = SIZE_MAX;
            continue;
        }
        bool space = it.cp == U' ' || it.cp == U'\t';
        if (space) lastSpace = i;
        // With characters 10 wide and a box of 50, "aaa bbb" overflows at the second b (50 + 10).
        // The line closes before the blank with width 30, the blank belongs to neither line, and
        // the pen restarts at 10 for the b already passed. Blanks do not trigger a break
        // themselves.
        if (wrap && !space && i > lineStart && pen + it.advance > box.width + 0.01f) {
            if (lastSpace != SIZE_MAX && lastSpace >= lineStart) {
                closeLine(lineStart, lastSpace);
                lineStart = lastSpace + 1;
                pen = 0;
                for (size_t k = lineStart; k < i; ++k) pen += g_items[k].advance;
            } else {
                // A word wider than the box breaks where it must.
                closeLine(lineStart, i);
                lineStart = i, pen = 0;
            }
            lastSpace = SIZE_MAX;
        }
        pen += it.advance;
    }
    // The last line has no newline to close it. Text that ends in a newline gets an empty line
    // here, so "a\n" counts two.
    closeLine(lineStart, g_items.size());

    size_t shown = g_lines.size();
    if (box.truncate) {
        float used = 0;
        for (size_t k = 0; k < g_lines.size(); ++k) {
            // A line fits by ascender and descender, not by its full height. With 12 + 4, line
            // height 18 and a box of 40, the needs are 16, 34 and 52: two lines show.
            float need = used + g_lines[k].ascender + g_lines[k].descender;
            if (k > 0 && need > box.height + 0.5f) {
                shown = k;
                break;
            }
            used += g_lines[k].height * box.lineSpacing;
        }
    }
    float blockH = 0, blockW = 0;
    for (size_t k = 0; k < shown; ++k) {
        blockH += g_lines[k].height * box.lineSpacing;
        blockW = std::max(blockW, g_lines[k].width);
    }
    out.size = {blockW, blockH};
    out.lines = int(shown);
    // Measuring ends here, but its glyph calls may have changed the atlas as well.
    if (!quads) return atlas.generation() == generation;

    float top = box.y + box.height;
    if (box.vAlign == 1)
        top -= (box.height - blockH) * 0.5f;
    else if (box.vAlign == 2)
        top -= box.height - blockH;
    float y = top;
    for (size_t k = 0; k < shown; ++k) {
        const Line& l = g_lines[k];
        // The baseline is rounded while y keeps its fraction, so rounding does not add up from
        // line to line. The pen below works the same way.
        float baseline = std::round(y - l.ascender);
        y -= l.height * box.lineSpacing;
        float x = box.x;
        if (box.hAlign == 1)
            x += (box.width - l.width) * 0.5f;
        else if (box.hAlign == 2)
            x += box.width - l.width;
        float penX = std::round(x);
        for (size_t i = l.begin; i < l.end; ++i) {
            const Item& it = g_items[i];
            const SpanFace& f = g_faces[it.span];
            if (it.cp != U' ' && it.cp != U'\t') {
                Glyph g = atlas.glyph(f.face, f.px, it.cp);
                if (g.valid && g.width > 0 && g.height > 0) {
                    // Kerning is in the advance of this glyph; its bitmap starts after it.
                    float kern = i > l.begin ? it.advance - g.advance : 0;
                    float gx = std::round(penX + kern) + float(g.left);
                    float gy = baseline + float(g.top);
                    out.quads.push_back({gx, gy - float(g.height), gx + float(g.width), gy, g.atlasX, g.atlasY,
                                         g.atlasX + g.width, g.atlasY + g.height, spans[it.span].color});
                }
            }
            penX += it.advance;
        }
    }
    return atlas.generation() == generation;
}

} // namespace

void layoutText(FontAtlas& atlas, const std::vector<TextSpan>& spans, const TextBox& box, TextLayout& out,
                bool quads) {
    // A glyph that did not fit clears the atlas: lay out once more so every quad points at the
    // refilled atlas.
    if (!layoutOnce(atlas, spans, box, out, quads)) layoutOnce(atlas, spans, box, out, quads);
    out.atlasGeneration = atlas.generation();
}

} // namespace ws
