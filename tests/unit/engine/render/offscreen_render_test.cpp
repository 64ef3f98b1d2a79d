// The real GL renderer, drawing without a display through SDL's offscreen driver.
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/settings/settings.h"
#include "engine/ui/rect_transform.h"
#include "tests/unit/engine/render/render_support.h"

#include <fstream>
#include <set>

namespace ws::test {
namespace {

// The sky dome's colour along a view ray, as the sky material defines it.
Rgb skyAlong(const Material& sky, const Vec3& dir) {
    const auto& s = sky.sky;
    float y = glm::normalize(dir).y;
    auto mix = [](const Color& a, const Color& b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    };
    return toRgb(y >= 0 ? mix(s.horizon, s.top, std::sqrt(y)) : mix(s.horizon, s.bottom, std::sqrt(-y)));
}

class OffscreenRender : public RenderTest {};

TEST_F(OffscreenRender, TestWorldHasItsSkyOnTopAndDrawsInBatches) {
    // Sky pixels where the test world has open sky (clear of clouds, trees, the map and the HUD).
    const std::pair<int, int> skyPixels[] = {{600, 20}, {500, 110}, {860, 40}};
    std::vector<Rgb> expected;
    UiRect signal;
    RenderRun r = run("TestWorld", 5, 1280, 720, [&](const FrameInfo& f) {
        if (f.frame != 4) return;
        signal = SceneObject::find("/HUD/InfoPanel/Signal")->getComponent<RectTransform>()->screenRect();
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        auto sky = RenderSettings::skyboxInUse();
        EXPECT_EQ(sky->assetName, "SkyDay");
        for (auto [x, y] : skyPixels)
            expected.push_back(
                skyAlong(*sky, cam->screenPointToRay({float(x) + 0.5f, 720.0f - float(y) - 0.5f}).direction));
    });
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.shot.width, 1280);
    ASSERT_EQ(r.shot.height, 720);

    std::set<int> colours;
    for (int y = 0; y < r.shot.height; y += 3)
        for (int x = 0; x < r.shot.width; x += 3) {
            Rgb p = pixel(r.shot, x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 2000u) << "the picture is nearly uniform";

    ASSERT_EQ(expected.size(), std::size(skyPixels));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(pixelNear(r.shot, skyPixels[i].first, skyPixels[i].second, expected[i], 4));
    // The HUD's signal lamp, a plain red square, is where its rectangle says and in its colour.
    ASSERT_GT(signal.width, 10);
    Vec2 c = signal.center();
    EXPECT_TRUE(pixelNear(r.shot, int(c.x), 719 - int(c.y), Rgb{0xe8, 0x46, 0x3a}, 0));
    EXPECT_FALSE(near(pixel(r.shot, int(signal.max().x) + 3, 719 - int(c.y)), Rgb{0xe8, 0x46, 0x3a}, 20));
    // Below the horizon there is ground, not sky: the bottom centre is grass green (a muted one).
    Rgb ground = pixel(r.shot, 200, 700);
    EXPECT_GT(ground.g, ground.r + 25);
    EXPECT_GT(ground.g, ground.b + 40);

    // Hundreds of parts, a few dozen draw calls: what keeps still is merged into static batches
    // after a few frames, and the rest of one mesh and material is drawn instanced together.
    EXPECT_GT(r.stats.batches, 0);
    EXPECT_GT(r.stats.triangles, 10000);
    EXPECT_LT(r.stats.drawCalls, 60);
    EXPECT_EQ(r.stats.cameras, 2);
}

// A small stage: a green unlit block in front of the main camera, and a corner camera that
// draws only its red clear colour into the top-right quarter.
const char* kStage = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "SkyDay"}]},
  {"name": "Main Camera", "position": [0, 0, -5], "components": [{"type": "Camera"}]},
  {"name": "Block", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Lamp", "color": [0.2, 1, 0.4]}]},
  {"name": "Corner", "position": [0, 0, -5], "components": [{"type": "Camera", "depth": 1, "rect": [0.5, 0.5, 0.5, 0.5],
     "clearFlags": "SolidColor", "backgroundColor": "#ff0000", "cullingMask": 0}]}
]})";

TEST_F(OffscreenRender, CamerasDrawByDepthIntoTheirViewportsAndRenderersHideWhenDisabled) {
    const Rgb green = toRgb(Color{1.0f * 0.2f, 0.949f, 0.690f * 0.4f, 1});
    const Rgb red{255, 0, 0};
    struct Case {
        const char* what;
        std::function<void()> change; // applied after the first frame
        bool blockVisible;
        bool cornerRed;
    };
    const Case cases[] = {
        {"as authored", [] {}, true, true},
        {"corner camera below the main one",
         [] { SceneObject::find("Corner")->getComponent<Camera>()->depth = -1; }, true, false},
        {"corner camera disabled",
         [] { SceneObject::find("Corner")->getComponent<Camera>()->setEnabled(false); }, true, false},
        {"block renderer disabled",
         [] { SceneObject::find("Block")->getComponent<MeshRenderer>()->setEnabled(false); }, false, true},
        {"block object inactive", [] { SceneObject::find("Block")->setActive(false); }, false, true},
    };
    scenes["Stage"] = kStage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderRun r = run("Stage", 3, 320, 180, [&](const FrameInfo& f) {
            if (f.frame == 0) c.change();
        });
        ASSERT_EQ(r.rc, 0);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        // Just below the centre: the block when shown, else the sky straight ahead.
        EXPECT_EQ(near(pixel(r.shot, 160, 100), green, 3), c.blockVisible);
        EXPECT_EQ(near(pixel(r.shot, 300, 10), red, 0), c.cornerRed);
        EXPECT_FALSE(near(pixel(r.shot, 20, 170), red, 40)) << "the corner camera leaked out of its viewport";
    }
}

TEST_F(OffscreenRender, DebugLinesShowOnlyWithTheDebugFlag) {
    scenes["Stage"] = kStage;
    auto magentaPixels = [](const RgbaImage& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (near(pixel(img, x, y), Rgb{255, 0, 255}, 10)) ++n;
        return n;
    };
    // The flag as the game sets it: "debug.lines" read when the renderer starts, or F3's toggle
    // while it runs (the shipped settings loaded either way, whatever an earlier test left).
    Settings::get().load(Assets::path("settings.toml"), std::filesystem::path(), {}, false);
    for (bool fromSetting : {true, false}) {
        for (bool on : {false, true}) {
            SCOPED_TRACE(std::string(on ? "flag on" : "flag off") +
                         (fromSetting ? " by the setting" : " by F3"));
            ASSERT_TRUE(Settings::get().set("debug.lines", on && fromSetting ? "true" : "false"));
            RenderRun r = run("Stage", 4, 320, 180, [&](const FrameInfo& f) {
                if (!fromSetting && f.frame == 0) Debug::setLinesEnabled(on);
                Debug::drawLine({-3, -0.8f, -2}, {3, -0.8f, -2}, Color{1, 0, 1, 1});
            });
            Debug::setLinesEnabled(false);
            ASSERT_EQ(r.rc, 0);
            if (on)
                EXPECT_GT(magentaPixels(r.shot), 100);
            else
                EXPECT_EQ(magentaPixels(r.shot), 0);
        }
    }
    ASSERT_TRUE(Settings::get().set("debug.lines", "false"));
    // Headless nothing collects them, so nothing piles up.
    Debug::setLinesEnabled(true);
    Debug::drawLine({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(Debug::lines().empty());
    Debug::setLinesEnabled(false);
}

TEST_F(OffscreenRender, SkyboxSetByTheGameChangesTheSkyOnScreen) {
    scenes["Stage"] = kStage;
    std::vector<Rgb> expected;
    RenderRun r = run("Stage", 3, 320, 180, [&](const FrameInfo& f) {
        if (f.frame == 0) RenderSettings::setSkybox(Assets::get<Material>("SkyNight"));
        if (f.frame == 2) {
            Camera* cam = SceneObject::find("Main Camera")->getComponent<Camera>();
            expected.push_back(
                skyAlong(*Assets::get<Material>("SkyNight"), cam->screenPointToRay({20.5f, 179.5f}).direction));
        }
    });
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(expected.size(), 1u);
    // Stars may sparkle anywhere above the horizon; the gradient is checked where none fall.
    EXPECT_TRUE(pixelNear(r.shot, 20, 0, expected[0], 4));
    Rgb dayTop = skyAlong(*Assets::get<Material>("SkyDay"), {0, 0.1f, 1});
    EXPECT_FALSE(near(pixel(r.shot, 20, 0), dayTop, 30));
}

TEST_F(OffscreenRender, ScreenCaptureWritesTheNextFinishedFrame) {
    scenes["Stage"] = kStage;
    auto file = dir / "capture.png";
    bool accepted = false;
    RenderRun r = run("Stage", 3, 320, 180, [&](const FrameInfo& f) {
        if (f.frame == 0) accepted = Screen::capture(file.string());
    });
    ASSERT_EQ(r.rc, 0);
    EXPECT_TRUE(accepted);
    RgbaImage cap;
    std::string err;
    ASSERT_TRUE(readPng(file.string(), cap, err)) << err;
    EXPECT_EQ(cap.width, 320);
    EXPECT_EQ(cap.height, 180);
    // The scene stands still, so the captured frame matches the last one.
    EXPECT_TRUE(pixelNear(cap, 160, 100, pixel(r.shot, 160, 100), 0));

    // Once the window is gone there is nothing to capture: an error, and no file.
    auto after = dir / "after.png";
    EXPECT_FALSE(Screen::capture(after.string()));
    EXPECT_FALSE(std::filesystem::exists(after));
}

TEST_F(OffscreenRender, GameTimeStandsStillWhileTheWindowIsAway) {
    scenes["Stage"] = kStage;
    std::vector<double> gameTime;
    std::vector<float> steps;
    RenderRun r = run("Stage", 8, 160, 90, [&](const FrameInfo& f) {
        gameTime.push_back(Time::time);
        steps.push_back(f.dt);
        if (f.frame == 2) f.window.setFocused(false);
        if (f.frame == 5) f.window.setFocused(true);
    });
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(gameTime.size(), 8u);
    // Frames 3 to 5 run while away: the engine gets no time at all, then it goes on.
    for (int f : {3, 4, 5}) {
        EXPECT_EQ(steps[size_t(f)], 0.0f) << f;
        EXPECT_EQ(gameTime[size_t(f)], gameTime[2]) << f;
    }
    EXPECT_GT(gameTime[6], gameTime[5]);
    EXPECT_GT(gameTime[2], gameTime[1]);
}

} // namespace
} // namespace ws::test

namespace ws::test {
namespace {

TEST_F(OffscreenRender, TexturedMaterialsMapTheirPictureAcrossTheFace) {
    // A private assets folder: a checker of four 8 x 8 squares (red, blue / blue, red) on an
    // unlit material; squares that large keep their centres pure under filtering.
    auto root = dir / "assets";
    std::filesystem::create_directories(root / "materials");
    std::filesystem::create_directories(root / "textures");
    RgbaImage checker;
    checker.width = checker.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool redSquare = (x < 8) == (y < 8);
            checker.pixels.insert(checker.pixels.end(),
                                  {uint8_t(redSquare ? 255 : 0), 0, uint8_t(redSquare ? 0 : 255), 255});
        }
    std::string err;
    ASSERT_TRUE(writePng((root / "textures/Checker.png").string(), checker, err)) << err;
    std::ofstream(root / "materials/Checker.json") << R"({"shader": "unlit", "texture": "Checker"})";
    Assets::setRoot(root.string());
    // The box's face toward the camera fills the view.
    scenes["Tex"] = R"({"objects": [
      {"name": "Cam", "position": [0, 0, -1.2], "components": [{"type": "Camera", "fieldOfView": 30, "clearFlags": "SolidColor", "backgroundColor": "#000000"}]},
      {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Checker"}]}]})";
    RenderRun r = run("Tex", 2, 64, 64);
    Assets::setRoot(WS_DEFAULT_ASSET_DIR);
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    Rgb a = pixel(r.shot, 16, 16), b = pixel(r.shot, 48, 16), c = pixel(r.shot, 16, 48),
        d = pixel(r.shot, 48, 48);
    auto red = [](Rgb p) { return p.r > 200 && p.b < 60; };
    auto blue = [](Rgb p) { return p.b > 200 && p.r < 60; };
    // Opposite corners alike, neighbours different: the picture spans the face once.
    EXPECT_TRUE((red(a) && blue(b) && blue(c) && red(d)) || (blue(a) && red(b) && red(c) && blue(d)))
        << a.r << "," << a.b << " " << b.r << "," << b.b << " " << c.r << "," << c.b << " " << d.r << ","
        << d.b;
}

} // namespace
} // namespace ws::test

namespace ws::test {
namespace {

// A behaviour that fails on its Nth update, or at its start.
class Jammer : public Behaviour {
public:
    int atUpdate = -1; // -1: fails in onStart
    int updates = 0;
    void onStart() override {
        if (atUpdate == -1) throw std::runtime_error("signal jammed at start");
    }
    void onUpdate() override {
        if (updates++ == atUpdate) throw std::runtime_error("signal jammed");
    }
};

TEST_F(OffscreenRender, AnErrorInAFrameReleasesTheRendererBeforeTheWindowAndReachesTheCaller) {
    types().add<Jammer>("Jammer").field("atUpdate", &Jammer::atUpdate);
    struct Case {
        const char* what;
        int atUpdate;        // the behaviour's failing update (-1: its start, -2: none)
        int callbackFrame;   // the loop's own callback throws after this frame (-1: never)
        const char* message; // what reaches the caller
    } cases[] = {
        {"a behaviour's update", 2, -1, "signal jammed"},
        {"a behaviour's start", -1, -1, "signal jammed at start"},
        {"the frame callback", -2, 1, "frame callback failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenes["Jam"] = std::string(R"({"objects": [
          {"name": "Main Camera", "position": [0, 0, -5], "components": [{"type": "Camera"}]},
          {"name": "Block", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Lamp"}]},
          {"name": "Jam", "components": [{"type": "Jammer", "atUpdate": )") +
                        std::to_string(c.atUpdate) + "}]}]}";
        int framesSeen = 0;
        RenderRun r = run("Jam", 6, 160, 90, [&](const FrameInfo& f) {
            framesSeen = f.frame + 1;
            if (f.frame == c.callbackFrame) throw std::runtime_error("frame callback failed");
        });
        EXPECT_EQ(r.thrown, c.message);
        EXPECT_LT(framesSeen, 6);
        // The renderer let go of the screen: nothing left to capture into.
        EXPECT_FALSE(Screen::capture((dir / "after.png").string()));
    }
    // The video system is still sound: the next window draws as usual.
    scenes["Stage"] = kStage;
    RenderRun ok = run("Stage", 2, 160, 90);
    ASSERT_EQ(ok.rc, 0) << (ok.errors.empty() ? "" : ok.errors.front());
    EXPECT_TRUE(ok.thrown.empty());
    EXPECT_EQ(ok.shot.width, 160);
}

} // namespace
} // namespace ws::test
