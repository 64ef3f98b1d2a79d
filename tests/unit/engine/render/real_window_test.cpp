// The same checks as offscreen, in a real X11 window (CTest case window.xvfb runs these under
// Xvfb). Run directly without a display they skip.
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/ui/rect_transform.h"
#include "tests/unit/engine/render/render_support.h"

#include <cstdlib>

namespace ws::test {
namespace {

// DISPLAY is checked before the base set-up, so a skipped test creates no directory and loads no
// engine types. gtest still calls TearDown after the skip, where dir is then an empty path.
class RealWindow : public RenderTest {
public:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (the window.xvfb case provides one)";
        RenderTest::SetUp();
    }
};

TEST_F(RealWindow, TestWorldShowsInAnX11Window) {
    Rgb expectedSky;
    std::string driver;
    UiRect signal;
    RenderRun r = run(
        "TestWorld", 10, 1280, 720,
        [&](const FrameInfo& f) {
            driver = f.window.driverName();
            // Ten frames count from 0, so 9 is the last one and the one in the screenshot.
            // Anything measured earlier could differ from the picture.
            if (f.frame != 9) return;
            signal = SceneObject::find("/HUD/InfoPanel/Signal")->getComponent<RectTransform>()->screenRect();
            Camera* cam = Camera::main();
            ASSERT_NE(cam, nullptr);
            // Screen y runs upwards and image rows run down: the centre of row 20 lies at 720 -
            // 20.5 = 699.5, so this ray passes through the pixel (600, 20) checked below.
            Vec3 dir = glm::normalize(cam->screenPointToRay({600.5f, 699.5f}).direction);
            const auto& s = RenderSettings::skyboxInUse()->sky;
            // The square root needs a ray that points above the horizon, hence a pixel near the
            // top of the picture.
            float t = std::sqrt(dir.y);
            expectedSky = toRgb(Color{s.horizon.r + (s.top.r - s.horizon.r) * t,
                                      s.horizon.g + (s.top.g - s.horizon.g) * t,
                                      s.horizon.b + (s.top.b - s.horizon.b) * t, 1});
        },
        "x11");
    ASSERT_EQ(r.rc, 0) << (r.errors.empty() ? "" : r.errors.front());
    EXPECT_EQ(driver, "x11");
    ASSERT_EQ(r.shot.width, 1280);
    ASSERT_EQ(r.shot.height, 720);
    EXPECT_TRUE(pixelNear(r.shot, 600, 20, expectedSky, 4));
    Vec2 c = signal.center();
    // The rect's centre is flipped into image rows here. Tolerance 0 means the signal must come
    // out in its exact colour, with no blending or rounding.
    EXPECT_TRUE(pixelNear(r.shot, int(c.x), 719 - int(c.y), Rgb{0xe8, 0x46, 0x3a}, 0));
    Rgb ground = pixel(r.shot, 200, 700);
    EXPECT_GT(ground.g, ground.r + 25);
    EXPECT_GT(r.stats.triangles, 10000);
    EXPECT_GT(r.stats.batches, 0);
}

} // namespace
} // namespace ws::test
