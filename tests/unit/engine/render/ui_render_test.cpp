// The UI drawn by the real GL renderer (offscreen): widgets where their rectangles say, in their
// colours, pressed and toggled states, clipping, and text rasterised at the size it shows.
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "tests/unit/engine/render/render_support.h"

namespace ws::test {
namespace {

const char* kPanel = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Block", "components": [
       {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [20, -20], "sizeDelta": [120, 60]},
       {"type": "Image", "color": "#e8463a"}]},
    {"name": "Go", "components": [
       {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-20, 20], "sizeDelta": [160, 60]},
       {"type": "Image", "color": "#2f9e6a"}, {"type": "Button", "pressedColor": [0.5, 0.5, 0.5, 1]}]},
    {"name": "Bar", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [20, 20], "sizeDelta": [300, 30]},
       {"type": "Image", "color": "#202020"}, {"type": "Slider", "value": 0.25, "fillRect": "/Canvas/Bar/Fill"}],
     "children": [{"name": "Fill", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": "#f2c230"}]}]},
    {"name": "Switch", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, -150], "sizeDelta": [60, 60]},
       {"type": "Image", "color": "#101010"}, {"type": "Toggle", "isOn": true, "graphic": "/Canvas/Switch/Check"}],
     "children": [{"name": "Check", "components": [{"type": "RectTransform", "sizeDelta": [30, 30]}, {"type": "Image", "color": "#ffd23c"}]}]},
    {"name": "Window", "components": [
       {"type": "RectTransform", "anchoredPosition": [0, 60], "sizeDelta": [200, 100]},
       {"type": "Image", "color": "#303030"}, {"type": "RectMask"}],
     "children": [{"name": "Overhang", "components": [
       {"type": "RectTransform", "anchoredPosition": [150, 0], "sizeDelta": [200, 50]}, {"type": "Image", "color": "#3a7bd5"}]}]},
    {"name": "Title", "components": [
       {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -20], "sizeDelta": [300, 60]},
       {"type": "Text", "text": "Whistlestop", "fontSize": 32, "color": "#ffffff", "alignment": "MiddleCenter"}]}
  ]}]})";

class UiRender : public RenderTest {
public:
    // Screen rectangle of a widget, read while the engine runs.
    static UiRect rectOf(const char* name) {
        return SceneObject::find(name)->getComponent<RectTransform>()->screenRect();
    }
    // Top-down pixel row of a bottom-left screen y.
    static int row(const RgbaImage& img, float y) { return img.height - 1 - int(y); }
    static Rgb at(const RgbaImage& img, Vec2 p) { return pixel(img, int(p.x), row(img, p.y)); }
};

TEST_F(UiRender, WidgetsShowInTheirColoursWhereTheirRectanglesAre) {
    scenes["Panel"] = kPanel;
    std::map<std::string, UiRect> rects;
    RenderRun r = run("Panel", 3, 800, 480, [&](const FrameInfo& f) {
        if (f.frame == 2)
            for (const char* n : {"Block", "Go", "Bar", "Switch", "Window"}) rects[n] = rectOf(n);
    });
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    const UiRect block = rects["Block"];
    EXPECT_EQ(block, (UiRect{20, 480 - 20 - 60, 120, 60})); // the reference size: scale 1
    for (Vec2 p : {block.center(), block.min() + Vec2(1, 1), block.max() - Vec2(1, 1)})
        EXPECT_TRUE(pixelNear(r.shot, int(p.x), row(r.shot, p.y), Rgb{0xe8, 0x46, 0x3a}, 0));
    for (Vec2 p : {block.min() - Vec2(2, 2), block.max() + Vec2(2, 2)}) // just outside: black, no camera
        EXPECT_TRUE(pixelNear(r.shot, int(p.x), row(r.shot, p.y), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(pixelNear(r.shot, int(rects["Go"].center().x), row(r.shot, rects["Go"].center().y),
                          Rgb{0x2f, 0x9e, 0x6a}, 0));
    // The slider at 0.25: fill in its first quarter, background after it.
    const UiRect bar = rects["Bar"];
    EXPECT_EQ(at(r.shot, {bar.x + bar.width * 0.2f, bar.center().y}).r, 0xf2);
    EXPECT_EQ(at(r.shot, {bar.x + bar.width * 0.3f, bar.center().y}).r, 0x20);
    EXPECT_EQ(at(r.shot, rects["Switch"].center()).r, 0xff); // the check mark is on
    // The mask cuts its child at its own right edge.
    const UiRect win = rects["Window"];
    EXPECT_TRUE(pixelNear(r.shot, int(win.max().x) - 3, row(r.shot, win.center().y), Rgb{0x3a, 0x7b, 0xd5}, 0));
    EXPECT_TRUE(pixelNear(r.shot, int(win.max().x) + 3, row(r.shot, win.center().y), Rgb{0, 0, 0}, 0));
}

TEST_F(UiRender, PressedButtonsToggledSwitchesAndMovedSlidersRedraw) {
    scenes["Panel"] = kPanel;
    UiRect go, bar, sw;
    RenderRun r = run("Panel", 4, 800, 480, [&](const FrameInfo& f) {
        if (f.frame != 0) return;
        go = rectOf("Go"), bar = rectOf("Bar"), sw = rectOf("Switch");
        Input::injectMouseButton(0, true, go.center()); // held down to the end
        SceneObject::find("Bar")->getComponent<Slider>()->setValue(0.75f);
        SceneObject::find("Switch")->getComponent<Toggle>()->setIsOn(false);
    });
    ASSERT_EQ(r.rc, 0);
    EXPECT_TRUE(pixelNear(r.shot, int(go.center().x), row(r.shot, go.center().y),
                          Rgb{0x2f / 2, 0x9e / 2, 0x6a / 2}, 1)); // the pressed colour tints the image
    EXPECT_EQ(at(r.shot, {bar.x + bar.width * 0.7f, bar.center().y}).r, 0xf2);
    EXPECT_EQ(at(r.shot, sw.center()).r, 0x10); // the check mark is gone
    Input::reset();
}

TEST_F(UiRender, RunTimePicturesShowTintedByTheImageColourAndCanBeSwapped) {
    scenes["Panel"] = kPanel;
    UiRect block;
    std::vector<Rgb> centres;
    RenderRun r = run("Panel", 4, 800, 480, [&](const FrameInfo& f) {
        auto* img = SceneObject::find("Block")->getComponent<Image>();
        if (f.frame == 0) {
            block = rectOf("Block");
            img->color = Color{1, 1, 1, 1};
            img->setPicture(Picture::solid(4, 4, 40, 120, 240)); // as a downloaded icon arrives
        }
        if (f.frame == 2) {
            // A new download replaces the picture: the new one shows, not the old texture.
            img->color = Color{0.5f, 1, 1, 1};
            img->setPicture(Picture::solid(2, 2, 200, 60, 20));
        }
    });
    ASSERT_EQ(r.rc, 0);
    // The last frame shows the second picture, its red halved by the tint.
    EXPECT_TRUE(pixelNear(r.shot, int(block.center().x), row(r.shot, block.center().y), Rgb{100, 60, 20}, 1));
}

TEST_F(UiRender, TextIsRasterisedAtTheSizeItShowsSoItStaysSharpWhenScaled) {
    scenes["Panel"] = kPanel;
    struct Sample {
        UiRect rect;
        int solid = 0; // pixels fully in the text colour
        int inked = 0; // pixels touched by the text at all
    };
    auto measure = [&](int w, int h) {
        Sample s;
        RenderRun r = run("Panel", 2, w, h, [&](const FrameInfo& f) {
            if (f.frame == 1) s.rect = rectOf("Title");
        });
        EXPECT_EQ(r.rc, 0);
        for (int y = int(s.rect.y); y < int(s.rect.y + s.rect.height); ++y)
            for (int x = int(s.rect.x); x < int(s.rect.x + s.rect.width); ++x) {
                Rgb p = pixel(r.shot, x, r.shot.height - 1 - y);
                s.solid += p.r == 255 && p.g == 255 && p.b == 255;
                s.inked += p.r > 0;
            }
        return s;
    };
    Sample small = measure(800, 480), large = measure(1600, 960);
    RecordProperty("solid", std::to_string(small.solid) + " -> " + std::to_string(large.solid));
    RecordProperty("inked", std::to_string(small.inked) + " -> " + std::to_string(large.inked));
    EXPECT_FLOAT_EQ(large.rect.width, 2 * small.rect.width);
    ASSERT_GT(small.solid, 300);
    // Twice the size is up to four times the ink (less: the soft rim only doubles). A bitmap
    // magnified from the small size would smear and at best keep 4x the fully covered pixels;
    // glyphs made at the large size grow their solid cores faster than that (5.5x here).
    double inkRatio = double(large.inked) / small.inked, solidRatio = double(large.solid) / small.solid;
    EXPECT_GT(inkRatio, 3.0);
    EXPECT_LT(inkRatio, 4.2);
    EXPECT_GT(solidRatio, 4.6);
}

} // namespace
} // namespace ws::test
