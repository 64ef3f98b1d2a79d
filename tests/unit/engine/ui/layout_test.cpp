/*
 * Checks how anchors, pivots, scales and the canvas scale turn into screen rectangles, and how a
 * layout pass builds its draw list and fits a text's height. The fixture only stores the "Hud"
 * scene; a test loads it, sets a screen size and reads the rectangles through rectOf(). Reading a
 * rectangle needs no layout pass, whereas the draw list and the size fitter are refreshed by
 * EventSystem::layout(), so those tests call it after each change.
 */
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include "tests/unit/support/engine_fixture.h"

#include <cmath>

namespace ws::test {
namespace {

class LayoutTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // A HUD in the shape game screens use: a corner button, a bottom bar stretched across,
        // a centred dialog with a title stretched over its top, and a scaled badge.
        scenes["Hud"] = R"({"objects": [
          {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
           "children": [
             {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
                "pivot": [1, 1], "anchoredPosition": [-10, -10], "sizeDelta": [80, 40]}]},
             {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
                "pivot": [0.5, 0], "anchoredPosition": [0, 0], "sizeDelta": [-20, 60]}]},
             {"name": "Dialog", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]}],
              "children": [
                {"name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                   "pivot": [0.5, 1], "sizeDelta": [0, 50]}]}]},
             {"name": "Badge", "scale": [2, 2, 1], "components": [{"type": "RectTransform",
                "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100],
                "sizeDelta": [50, 20]}],
              "children": [
                {"name": "Dot", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
                   "sizeDelta": [10, 10]}]}]}
           ]}]})";
    }
    void TearDown() override {
        // The tests change the screen size through Input, which outlives the fixture's engine, so
        // the usual size is put back for whatever runs next.
        Input::setScreenSize(800, 480);
        EngineFixture::TearDown();
    }
    // The path must name an object with a RectTransform, since neither lookup is checked for null.
    UiRect rectOf(const char* path) {
        return engine->activeScene().findPath(path)->getComponent<RectTransform>()->screenRect();
    }
};

// Compares with a tolerance because scaled coordinates carry float rounding; the text in what
// tells which rectangle of a table failed.
void expectRect(const UiRect& got, const UiRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

TEST_F(LayoutTest, AnchorsAtTheReferenceSizeAndTwiceIt) {
    ASSERT_TRUE(engine->loadSceneNow("Hud"));
    // How the expected numbers come about at 800 x 480: Corner has its pivot at the top right, so
    // x = 800 - 10 - 80 = 710 and y = 480 - 10 - 40 = 430. Bar is stretched, so its sizeDelta of
    // -20 is added to the parent's width: 780, centred at x 10. Badge doubles 50 x 20 to 100 x 40
    // about its lower left corner. Dot sits centred on Badge's top right corner (200, 140) and
    // inherits the scale, giving 20 x 20 from (190, 130).
    struct Case {
        int w, h;
        const char* path;
        UiRect want;
    };
    // At 1600 x 960 the canvas scale is exactly 2: every rectangle doubles.
    std::vector<Case> cases = {
        {800, 480, "/Canvas/Corner", {710, 430, 80, 40}},
        {800, 480, "/Canvas/Bar", {10, 0, 780, 60}},
        {800, 480, "/Canvas/Dialog", {200, 140, 400, 200}},
        {800, 480, "/Canvas/Dialog/Title", {200, 290, 400, 50}},
        {800, 480, "/Canvas/Badge", {100, 100, 100, 40}},
        {800, 480, "/Canvas/Badge/Dot", {190, 130, 20, 20}},
        {1600, 960, "/Canvas/Corner", {1420, 860, 160, 80}},
        {1600, 960, "/Canvas/Bar", {20, 0, 1560, 120}},
        {1600, 960, "/Canvas/Dialog", {400, 280, 800, 400}},
        {1600, 960, "/Canvas/Dialog/Title", {400, 580, 800, 100}},
        {1600, 960, "/Canvas/Badge/Dot", {380, 260, 40, 40}},
    };
    // The scene is loaded once and no frame runs between cases, so rectangles have to follow a new
    // screen size at once.
    for (auto& c : cases) {
        Input::setScreenSize(c.w, c.h);
        expectRect(rectOf(c.path), c.want, std::string(c.path) + " at " + std::to_string(c.w));
    }
}

TEST_F(LayoutTest, WiderScreenMatchesWidthAndHeightHalfway) {
    ASSERT_TRUE(engine->loadSceneNow("Hud"));
    // 1920 x 1080: width ratio 2.4, height ratio 2.25, blended geometrically.
    Input::setScreenSize(1920, 1080);
    auto* canvas = SceneObject::find("Canvas")->getComponent<Canvas>();
    // The ratios are 1920 / 800 = 2.4 and 1080 / 480 = 2.25; the square root of their product,
    // about 2.324, is the halfway blend. In the corner check below, 90 and 50 are the button's 80
    // x 40 plus its offset of 10.
    float s = std::sqrt(2.4f * 2.25f);
    EXPECT_NEAR(canvas->scale(), s, 1e-4);
    // The corner button stays glued to the top-right corner; the dialog stays centred.
    expectRect(rectOf("/Canvas/Corner"), {1920 - 90 * s, 1080 - 50 * s, 80 * s, 40 * s}, "corner");
    EXPECT_NEAR(rectOf("/Canvas/Dialog").center().x, 960, 1e-3);
    EXPECT_NEAR(rectOf("/Canvas/Dialog").center().y, 540, 1e-3);
    // At 0 only the width ratio counts, at 1 only the height ratio.
    canvas->matchWidthOrHeight = 0;
    EXPECT_NEAR(canvas->scale(), 2.4f, 1e-4);
    canvas->matchWidthOrHeight = 1;
    EXPECT_NEAR(canvas->scale(), 2.25f, 1e-4);
    // Ignores the screen size: the button keeps its 80 x 40 pixels, so its x is 1920 - 90 = 1830
    // and its y is 1080 - 50 = 1030.
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    EXPECT_EQ(canvas->scale(), 1);
    expectRect(rectOf("/Canvas/Corner"), {1830, 1030, 80, 40}, "constant pixel size");
}

TEST_F(LayoutTest, MovingByScreenPixelsUndoesTheScale) {
    ASSERT_TRUE(engine->loadSceneNow("Hud"));
    Input::setScreenSize(1600, 960);
    auto* dot = engine->activeScene().findPath("/Canvas/Badge/Dot")->getComponent<RectTransform>();
    Vec2 before = dot->position();
    dot->translateScreen({40, -20});
    EXPECT_NEAR(dot->position().x - before.x, 40, 1e-3);
    EXPECT_NEAR(dot->position().y - before.y, -20, 1e-3);
    // Canvas scale 2 times the badge's own scale 2.
    EXPECT_EQ(dot->pixelsPerUnit(), Vec2(4, 4));
    // 40 / 4 = 10 and -20 / 4 = -5, counted from zero because the scene gives Dot no
    // anchoredPosition. Dividing by 4 is exact in floats, so plain equality works.
    EXPECT_EQ(dot->anchoredPosition, Vec2(10, -5));
    // Takes screen pixels, the same space position() reports, whatever scales lie above the
    // object.
    dot->setPosition({500, 500});
    EXPECT_NEAR(dot->position().x, 500, 1e-3);
    EXPECT_NEAR(dot->position().y, 500, 1e-3);
}

TEST_F(LayoutTest, DrawListFollowsHierarchyAndSkipsInactive) {
    ASSERT_TRUE(engine->loadSceneNow("Hud"));
    // Title is not switched off itself but has to vanish from the list along with its parent.
    SceneObject::find("Dialog")->setActive(false);
    auto* es = EventSystem::current();
    ASSERT_NE(es, nullptr);
    es->layout();
    std::vector<std::string> names;
    for (auto& n : es->nodes()) names.push_back(n.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "Corner", "Bar", "Badge", "Dot"}));
    // Only the component is disabled and the object stays active, yet everything below it leaves
    // the list.
    SceneObject::find("Canvas")->getComponent<Canvas>()->setEnabled(false);
    es->layout();
    EXPECT_TRUE(es->nodes().empty());
}

TEST_F(LayoutTest, ContentSizeFitterGrowsWithTheText) {
    scenes["Fit"] = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Log", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 10]},
          {"type": "Text", "fontSize": 20, "text": "one"},
          {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Fit"));
    auto* es = EventSystem::current();
    auto* rt = SceneObject::find("Log")->getComponent<RectTransform>();
    auto* text = SceneObject::find("Log")->getComponent<Text>();
    // The fitter sets the height during layout, so the rectangle is read only after this call.
    es->layout();
    float oneLine = rt->screenRect().height;
    // The colour tags are markup and must not add to the height: this is three lines of text.
    text->text = "one\ntwo\n<color=red>three</color>";
    es->layout();
    EXPECT_NEAR(rt->screenRect().height, 3 * oneLine, 1e-3);
    EXPECT_NEAR(rt->screenRect().y + rt->screenRect().height, 480, 1e-3)
        << "grows downwards from its top pivot";
    // Larger than the font size of 20, so the height of 10 written in the scene was indeed
    // replaced.
    EXPECT_GT(oneLine, 20);
}

} // namespace
} // namespace ws::test
