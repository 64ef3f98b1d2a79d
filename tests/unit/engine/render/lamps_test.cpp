// Lamps and glowing surfaces: point and spot lights light what is near them, and glowing
// surfaces shine, only under a sky that turns the lamps on (its `lamps`), never by day.
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "tests/unit/engine/render/render_support.h"

namespace ws::test {
namespace {

class Lamps : public RenderTest {};

// Looking down at dark ground from 10 units up; a lamp 1.5 units over the point (-3, 0, 0), a
// glowing block at (3, 0.5, 0). {SKY} and {LAMP} are filled in per case.
const char* kNightYard = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "{SKY}", "fog": "Off"}]},
  {"name": "Main Camera", "position": [0, 10, -0.01], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
  {"name": "Ground", "scale": [40, 1, 40], "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "Concrete"}]},
  {"name": "Lamp", "position": [-3, 1.5, 0], "rotation": [90, 0, 0], "components": [{LAMP}]},
  {"name": "Window", "position": [3, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "material": "TestGlow"}]}
]})";

int brightness(const Rgb& c) { return c.r + c.g + c.b; }

TEST_F(Lamps, LightOnlyUnderASkyThatTurnsThemOn) {
    const std::string point =
        R"("type": "Light", "kind": "Point", "color": "#ffd9a0", "intensity": 2, "range": 4)";
    const std::string spotDown =
        R"("type": "Light", "kind": "Spot", "color": "#ffffff", "intensity": 2, "range": 4, "spotAngle": 50)";
    struct Case {
        const char* what;
        const char* sky;
        std::string lamp;
        bool lampLights; // the ground under the lamp is brighter than open ground
        bool glows;      // the glowing block is brighter than under the lamps-off sky
    };
    const Case cases[] = {
        {"point lamp at night", "TestNightLamps", point, true, true},
        {"spot shining down at night", "TestNightLamps", spotDown, true, true},
        {"the same night, lamps off", "TestNightNoLamps", point, false, false},
        {"by day", "SkyDay", point, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string scene = kNightYard;
        scene.replace(scene.find("{SKY}"), 5, c.sky);
        scene.replace(scene.find("{LAMP}"), 6, "{" + c.lamp + "}");
        scenes["NightYard"] = scene;
        Vec2 under, open, window;
        RenderRun r = run("NightYard", 4, 160, 90, [&](const FrameInfo& f) {
            if (f.frame != 0) return;
            Camera* cam = Camera::main();
            under = Vec2(cam->worldToScreenPoint({-3, 0, 0}));
            open = Vec2(cam->worldToScreenPoint({-8, 0, 0}));
            window = Vec2(cam->worldToScreenPoint({3, 1, 0}));
        });
        ASSERT_EQ(r.rc, 0);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        auto at = [&](Vec2 p) { return pixel(r.shot, int(p.x), 89 - int(p.y)); };
        const int lit = brightness(at(under)), dark = brightness(at(open));
        if (c.lampLights)
            EXPECT_GT(lit, dark + 90) << "under the lamp " << lit << ", open ground " << dark;
        else
            EXPECT_NEAR(lit, dark, 6) << "under the lamp " << lit << ", open ground " << dark;
        const Rgb w = at(window);
        const int plain = brightness(Rgb{0x30, 0x30, 0x40});
        if (c.glows) {
            EXPECT_GT(brightness(w), plain + 150) << "the window does not glow";
        } else {
            EXPECT_LT(brightness(w), plain + 60) << "the window glows with the lamps off";
        }
    }
}

// A row of twelve lamps 12 units apart, seen from above, each over a tile of ground of its own;
// the tiles are merged into batches by their 48-unit squares (two, four, four and two lamps).
// Every lamp must light its pool though the view holds more lamps than one draw takes, and each
// batch must be given only the lamps that reach it.
TEST_F(Lamps, EveryPoolIsLitAndEachDrawTakesOnlyTheLampsThatReachIt) {
    struct Case {
        const char* what;
        std::string lamp; // the Light component; the lamp hangs 3 units over its tile's middle
        int rotationX;
    };
    const Case cases[] = {
        {"point lamps", R"("type": "Light", "kind": "Point", "color": "#ffd9a0", "intensity": 2, "range": 4)",
         0},
        {"spots shining down",
         R"("type": "Light", "kind": "Spot", "color": "#ffffff", "intensity": 2, "range": 5, "spotAngle": 100)",
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string scene = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "TestNightLamps", "fog": "Off"}]},
  {"name": "Main Camera", "position": [0, 20, -0.01], "rotation": [90, 0, 0],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 18}]})";
        for (int k = 0; k < 12; ++k) {
            const std::string x = std::to_string(-66 + 12 * k);
            scene += R"(,
  {"name": "Tile)" + std::to_string(k) +
                     R"(", "position": [)" + x + R"(, 0, 0], "scale": [10, 1, 10],
   "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "Concrete"}]},
  {"name": "Lamp)" + std::to_string(k) +
                     R"(", "position": [)" + x + R"(, 3, 0], "rotation": [)" + std::to_string(c.rotationX) +
                     R"(, 0, 0], "components": [{)" + c.lamp + "}]}";
        }
        scenes["LampRow"] = scene + "]}";
        std::vector<Vec2> under, corner;
        RenderRun r = run("LampRow", 4, 320, 80, [&](const FrameInfo& f) {
            if (f.frame != 0) return;
            Camera* cam = Camera::main();
            for (int k = 0; k < 12; ++k) {
                const float x = float(-66 + 12 * k);
                under.push_back(Vec2(cam->worldToScreenPoint({x, 0, 0})));
                corner.push_back(Vec2(cam->worldToScreenPoint({x + 4.5f, 0, 4.5f})));
            }
        });
        ASSERT_EQ(r.rc, 0);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        ASSERT_EQ(under.size(), 12u);
        auto at = [&](Vec2 p) { return brightness(pixel(r.shot, int(p.x), 79 - int(p.y))); };
        for (size_t k = 0; k < under.size(); ++k)
            EXPECT_GT(at(under[k]), at(corner[k]) + 90)
                << "lamp " << k << ": under it " << at(under[k]) << ", its tile's corner " << at(corner[k]);
        // Four batches, each lit by its own lamps and by no other: twelve lamps in four draws.
        EXPECT_EQ(r.stats.batches, 4);
        EXPECT_EQ(r.stats.lampDraws, 4);
        EXPECT_EQ(r.stats.lamps, 12);
    }
}

} // namespace
} // namespace ws::test
