// Glyph atlas and text layout (FreeType only, no GL).
#include "engine/render/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ws::test {
namespace {

// The box starts inside out, so the first quad sets all four sides. A layout without quads leaves
// it that way, with x1 far below x0.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds boundsOf(const TextLayout& l) {
    Bounds b;
    for (auto& q : l.quads)
        b.x0 = std::min(b.x0, q.x0), b.y0 = std::min(b.y0, q.y0), b.x1 = std::max(b.x1, q.x1),
        b.y1 = std::max(b.y1, q.y1);
    return b;
}

TEST(TextLayout, GlyphsAreDrawnTexelForPixelAtEverySize) {
    FontAtlas atlas;
    for (int px : {11, 14, 23, 40, 72}) {
        SCOPED_TRACE(px);
        TextLayout l;
        // The box starts at a fractional position on purpose: the whole-number checks below pass
        // only if the layout snaps glyphs to the pixel grid.
        layoutText(atlas, {TextSpan{"Whistlestop g", Color{}, false, false, px}},
                   TextBox{13.3f, 7.7f, 800, 200}, l);
        ASSERT_EQ(l.quads.size(), 12u); // the space has no bitmap
        for (auto& q : l.quads) {
            EXPECT_EQ(q.x0, std::round(q.x0));
            EXPECT_EQ(q.y0, std::round(q.y0));
            // A quad as large in pixels as its atlas rectangle is in texels is drawn without
            // scaling, which would blur the glyph.
            EXPECT_EQ(q.x1 - q.x0, float(q.u1 - q.u0));
            EXPECT_EQ(q.y1 - q.y0, float(q.v1 - q.v0));
        }
        // Rasterised at the asked size: the capital W is about 0.73 em tall in DejaVu Sans.
        float capHeight = l.quads[0].y1 - l.quads[0].y0;
        // The slack leaves room for whole-pixel heights: at 11 px a single pixel is already 0.09
        // of the size, and 8 pixels give 0.727.
        EXPECT_NEAR(capHeight / float(px), 0.73f, 0.1f);
    }
}

TEST(TextLayout, AlignmentPlacesTheBlockInTheBox) {
    FontAtlas atlas;
    // Spans x 100 to 400 and y 50 to 170 with its centre at (250, 110), the numbers used in the
    // expectations below.
    const TextBox base{100, 50, 300, 120};
    struct Case {
        int h, v;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{0, 2},
                   Case{1, 2}, Case{2, 2}}) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
        TextBox box = base;
        box.hAlign = c.h, box.vAlign = c.v;
        TextLayout l;
        layoutText(atlas, {TextSpan{"Mid", Color{}, false, false, 20}}, box, l);
        Bounds b = boundsOf(l);
        float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        const float slack = 6; // bearings and the space above capitals
        // Each entry is the distance from where that alignment should put the text, picked by
        // index: 0 left, 1 centre, 2 right. Vertically y grows upwards, so 0 measures the top edge
        // against 170 and 2 the bottom edge against 50.
        const float wantX[] = {b.x0 - 100, cx - 250, b.x1 - 400};
        const float wantY[] = {b.y1 - 170, cy - 110, b.y0 - 50};
        EXPECT_NEAR(wantX[c.h], 0, slack);
        EXPECT_NEAR(wantY[c.v], 0, slack);
        // Checked for every alignment: the text may not stick out sideways by more than a pixel.
        EXPECT_GE(b.x0, 100 - 1);
        EXPECT_LE(b.x1, 400 + 1);
    }
}

TEST(TextLayout, WrapsAtSpacesBreaksLongWordsAndTruncatesBelowTheBox) {
    FontAtlas atlas;
    // Every wrapped layout made through this helper is also checked against the box width, so the
    // cases below need to compare only line counts.
    auto layout = [&](std::string_view text, float width, float height, bool wrap, bool truncate) {
        TextLayout l;
        TextBox box{0, 0, width, height};
        box.wrap = wrap, box.truncate = truncate;
        layoutText(atlas, {TextSpan{text, Color{}, false, false, 16}}, box, l);
        if (wrap && !l.quads.empty()) {
            EXPECT_LE(boundsOf(l).x1, width + 1) << text;
        }
        return l;
    };
    // Measures text on one line. The box width of 0 does no harm because wrapping is off.
    auto width = [&](std::string_view text) { return layout(text, 0, 1000, false, false).size.x; };
    const float lineH = layout("x", 100, 100, true, true).size.y;
    const float twoWords = width("three four");
    // These two guard the two-line case below. The first makes sure "one two" fits on the first
    // line. The second rules out a split after "one", which would otherwise give two lines as
    // well.
    ASSERT_LT(width("one two"), twoWords);
    ASSERT_GT(width("two three four"), twoWords + 1);
    struct Case {
        std::string_view text;
        float width, height;
        bool wrap, truncate;
        int lines;
    };
    // A height of 2.2 lines holds two whole lines, so truncation keeps 2 of the 4, and without it
    // all 4 stay although they run past the box.
    const Case cases[] = {
        {"one two three four", 1000, 1000, true, true, 1},
        {"one two three four", twoWords + 1, 1000, true, true, 2}, // "one two" / "three four"
        {"one two three four", twoWords + 1, 1000, false, true, 1},
        {"a\nb\n\nc", 1000, 1000, true, true, 4}, // an empty line counts
        {"1\n2\n3\n4", 100, lineH * 2.2f, true, true, 2},
        {"1\n2\n3\n4", 100, lineH * 2.2f, true, false, 4},
        {"too tall", 100, 5, true, true, 1}, // the first line always shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout(c.text, c.width, c.height, c.wrap, c.truncate).lines, c.lines) << c.text;
    // A word wider than the box breaks between letters and loses none of them.
    TextLayout word = layout("Supercalifragilistic", 40, 1000, true, true);
    // One quad for each of the 20 letters: nothing dropped and no hyphen added at the breaks.
    EXPECT_EQ(word.quads.size(), 20u);
    // A lower bound only: a line ends before the letter that would overflow, so it may be left
    // partly empty. Text 150 wide needs at least 4 lines of 40.
    EXPECT_GE(word.lines, int(std::ceil(width("Supercalifragilistic") / 40)));
}

TEST(TextLayout, SpansKeepTheirColoursStylesAndSizes) {
    FontAtlas atlas;
    Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    TextLayout l;
    layoutText(atlas,
               {TextSpan{"ab", red, false, false, 16}, TextSpan{"bd", green, true, false, 32},
                TextSpan{"e", red, false, true, 16}},
               TextBox{0, 0, 500, 100}, l);
    // Quads follow the text across spans: 0 and 1 are "ab", 2 and 3 are "bd", 4 is "e". The
    // indices below rely on this.
    ASSERT_EQ(l.quads.size(), 5u);
    EXPECT_EQ(l.quads[0].color.r, 1.0f);
    EXPECT_EQ(l.quads[2].color.g, 1.0f);
    EXPECT_EQ(l.quads[4].color.r, 1.0f);
    EXPECT_NEAR(l.quads[2].y1 - l.quads[2].y0, 2.0f * (l.quads[1].y1 - l.quads[1].y0),
                2.0f); // "b" at twice the size
    // Mixed sizes share one baseline: the bottoms of "b" and "d" line up.
    EXPECT_NEAR(l.quads[1].y0, l.quads[3].y0, 1.0f);
    // The bold and italic flags must each select a font file of their own, not a variation of the
    // regular one.
    EXPECT_NE(atlas.faceFile(atlas.face("DejaVuSans", true, false)).find("DejaVuSans-Bold.ttf"),
              std::string::npos);
    EXPECT_NE(atlas.faceFile(atlas.face("DejaVuSans", false, true)).find("DejaVuSans-Oblique.ttf"),
              std::string::npos);
    // An unknown family falls back to the regular DejaVu Sans, and so does a name that looks like
    // a path.
    EXPECT_NE(atlas.faceFile(atlas.face("NoSuchFamily", false, false)).find("DejaVuSans.ttf"),
              std::string::npos);
    EXPECT_NE(atlas.faceFile(atlas.face("../../etc/passwd", false, false)).find("DejaVuSans.ttf"),
              std::string::npos);
}

TEST(TextLayout, AFullAtlasGrowsThenStartsOverAndLayoutsStillMatchIt) {
    // Starts at 128 texels a side and may grow to 256, small enough for two strings to go through
    // both growing and starting over.
    FontAtlas atlas(128, 256);
    std::string upper, lower;
    for (char c = 'A'; c <= 'Z'; ++c) upper += c;
    for (char c = 'a'; c <= 'z'; ++c) lower += c;
    auto check = [&](const TextLayout& l) {
        // A layout holds texel positions, which mean something only for the atlas generation it
        // was made with. Equal numbers show that its quads can still be drawn.
        EXPECT_EQ(l.atlasGeneration, atlas.generation());
        // Every quad's texels hold its glyph: some coverage, and inside the atlas.
        for (auto& q : l.quads) {
            ASSERT_LE(q.u1, atlas.size());
            ASSERT_LE(q.v1, atlas.size());
            // The pixels are one coverage byte per texel in rows of size(). A single texel above
            // 128 is enough to show that the rectangle isn't blank.
            int covered = 0;
            for (int y = q.v0; y < q.v1; ++y)
                for (int x = q.u0; x < q.u1; ++x) covered += atlas.pixels()[size_t(y * atlas.size() + x)] > 128;
            EXPECT_GT(covered, 0);
        }
    };
    unsigned start = atlas.generation();
    TextLayout a, b;
    layoutText(atlas, {TextSpan{upper, Color{}, false, false, 40}}, TextBox{0, 0, 5000, 100}, a);
    EXPECT_EQ(atlas.size(), 256) << "26 capitals at 40 px do not fit in 128 x 128";
    EXPECT_EQ(atlas.generation(), start) << "growing keeps every glyph";
    check(a);
    // More than the largest atlas holds besides the capitals (a fresh one takes these alone):
    // it starts over, and the new layout matches it.
    layoutText(atlas, {TextSpan{lower, Color{}, false, false, 52}}, TextBox{0, 0, 5000, 100}, b);
    // From here on the first layout points at texels that have been reused, so only the new one is
    // checked.
    EXPECT_NE(atlas.generation(), start);
    check(b);
}

TEST(TextLayout, Utf8DecodesAndBadBytesBecomeReplacementCharacters) {
    struct Case {
        std::string_view bytes;
        std::u32string want;
    };
    const Case cases[] = {
        {"Grüße", U"Grüße"},
        {"→ ok", U"→ ok"},
        {"\xff"
         "a",
         U"\uFFFDa"},
        {"\xc3", U"\uFFFD"}, // cut short
        {"\xe2\x86"
         "a",
         U"\uFFFDa"}, // a continuation byte missing
    };
    for (const Case& c : cases) {
        std::u32string got;
        // nextCodepoint moves i past what it read, so the loop has no increment of its own. A
        // broken sequence gives one replacement for all its bytes and leaves the next character
        // alone: e2 86 followed by "a" gives U+FFFD and then "a".
        for (size_t i = 0; i < c.bytes.size();) got += FontAtlas::nextCodepoint(c.bytes, i);
        EXPECT_EQ(got, c.want);
    }
}

} // namespace
} // namespace ws::test
