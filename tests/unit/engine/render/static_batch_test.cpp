// Static batches and the kept shadow map: renderers that keep still are merged into world-space
// batches after a few frames; the picture must not change when they are, and whatever changes
// afterwards (moved, recoloured, switched off) must show on the next frames, shadows included.
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "tests/unit/engine/render/render_support.h"

namespace ws::test {
namespace {

class StaticBatches : public RenderTest {};

// Lit parts in several shapes, turned and scaled, over a ground that takes their shadows.
const char* kYard = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "SkyDay"}]},
  {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "kind": "Directional"}]},
  {"name": "Main Camera", "position": [0, 6, -12], "rotation": [25, 0, 0], "components": [{"type": "Camera"}]},
  {"name": "Ground", "scale": [40, 1, 40], "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "Grass"}]},
  {"name": "Crate", "position": [-2, 1, 0], "rotation": [0, 30, 0], "scale": [1.5, 2, 1],
   "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Walls"}]},
  {"name": "Ball", "position": [2, 1.5, 1], "scale": [2, 2, 2], "components": [{"type": "MeshRenderer", "mesh": "sphere", "color": [0.9, 0.4, 0.3]}]},
  {"name": "Roof", "position": [0, 1, 4], "rotation": [0, -20, 10], "scale": [3, 1, 2],
   "components": [{"type": "MeshRenderer", "mesh": "prism", "material": "Roof"}]},
  {"name": "Post", "position": [0, 2, 0], "scale": [0.3, 4, 0.3], "components": [{"type": "MeshRenderer", "mesh": "cylinder"}]}
]})";

TEST_F(StaticBatches, MergedPartsLookAsTheyDidDrawnOneByOne) {
    scenes["Yard"] = kYard;
    RenderRun loose = run("Yard", 1, 320, 180);
    RenderRun merged = run("Yard", 8, 320, 180);
    ASSERT_EQ(loose.rc, 0);
    ASSERT_EQ(merged.rc, 0);
    ASSERT_TRUE(merged.errors.empty()) << merged.errors.front();
    EXPECT_EQ(loose.stats.batches, 0);
    EXPECT_GT(loose.stats.instances, 4);
    EXPECT_GT(merged.stats.batches, 0);
    EXPECT_EQ(merged.stats.instances, 0) << "a part that keeps still was left out of the batches";
    // The batches' faces turned away from the camera are left out before the GL, which would
    // cull them: every triangle is either drawn or one of those.
    EXPECT_EQ(loose.stats.backFaces, 0);
    EXPECT_GT(merged.stats.backFaces, merged.stats.triangles / 4);
    EXPECT_EQ(merged.stats.triangles + merged.stats.backFaces, loose.stats.triangles);
    // The same picture, but for rounding at a few edge pixels.
    int differ = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            if (!near(pixel(loose.shot, x, y), pixel(merged.shot, x, y), 3)) ++differ;
    EXPECT_LT(differ, 320 * 180 / 200) << differ << " pixels changed when the parts were merged";
}

// An unlit block straight ahead of the camera, in exact colours.
const char* kBlock = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "SkyDay"}]},
  {"name": "Main Camera", "position": [0, 0, -5], "components": [{"type": "Camera"}]},
  {"name": "Block", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Lamp", "color": [0.2, 1, 0.4]}]}
]})";

TEST_F(StaticBatches, ChangesAfterMergingShowOnTheNextFrames) {
    const Rgb green = toRgb(Color{0.2f, 0.949f, 0.690f * 0.4f, 1});
    const Rgb blue = toRgb(Color{0.0f, 0.0f, 0.690f, 1});
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> change; // applied once the block has been merged
        bool shown;
        Rgb colour;
    };
    const Case cases[] = {
        {"kept still", [](SceneObject&) {}, true, green},
        {"moved out of view",
         [](SceneObject& o) {
             o.transform().setPosition({0, 50, 0});
         },
         false,
         {}},
        {"recoloured",
         [](SceneObject& o) {
             o.getComponent<MeshRenderer>()->color = Color{0, 0, 1, 1};
         },
         true, blue},
        {"renderer disabled",
         [](SceneObject& o) { o.getComponent<MeshRenderer>()->setEnabled(false); },
         false,
         {}},
        {"object inactive", [](SceneObject& o) { o.setActive(false); }, false, {}},
    };
    scenes["Block"] = kBlock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int batchesBefore = -1;
        RenderRun r = run("Block", 10, 160, 90, [&](const FrameInfo& f) {
            if (f.frame != 6) return;
            batchesBefore = Engine::get().module<RenderModule>()->stats().batches;
            c.change(*SceneObject::find("Block"));
        });
        ASSERT_EQ(r.rc, 0);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        EXPECT_EQ(batchesBefore, 1) << "the block was not merged before the change";
        if (c.shown)
            EXPECT_TRUE(pixelNear(r.shot, 80, 45, c.colour, 3));
        else
            EXPECT_FALSE(near(pixel(r.shot, 80, 45), green, 40)) << "the block still shows";
    }
}

// A slab over the ground in a low sun: its shadow falls beside it, on the side the camera looks
// from, so the slab never hides it.
const char* kShade = R"({"objects": [
  {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "SkyDay", "fog": "Off"}]},
  {"name": "Sun", "rotation": [60, 0, 0], "components": [{"type": "Light", "kind": "Directional"}]},
  {"name": "Main Camera", "position": [0, 12, 8], "rotation": [60, 180, 0], "components": [{"type": "Camera"}]},
  {"name": "Ground", "scale": [40, 1, 40], "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "Concrete"}]},
  {"name": "Slab", "position": [0, 3, 0], "scale": [2, 0.2, 2], "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Walls"}]}
]})";

int brightness(const Rgb& c) { return c.r + c.g + c.b; }

TEST_F(StaticBatches, TheKeptShadowMapFollowsACasterThatMoves) {
    scenes["Shade"] = kShade;
    struct Case {
        const char* what;
        int moveAt; // frame on which the slab moves 6 units aside (-1: never)
    };
    const Case cases[] = {{"merged, then moved", 8}, {"moved while loose", 1}, {"never moved", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int redraws = 0;
        Vec2 shaded, open; // where the slab's shadow falls at first, and open ground
        RenderRun r = run("Shade", 16, 160, 90, [&](const FrameInfo& f) {
            redraws += Engine::get().module<RenderModule>()->stats().staticShadowRedraws;
            if (f.frame == 0) {
                // The light comes down along (0, -0.87, 0.5): from 3 units up the shadow lands
                // about 1.7 units further along +Z, past the slab's far edge at z = 1.
                Camera* cam = Camera::main();
                shaded = Vec2(cam->worldToScreenPoint({0, 0, 2.2f}));
                open = Vec2(cam->worldToScreenPoint({3.5f, 0, 2.2f}));
            }
            if (f.frame == c.moveAt) SceneObject::find("Slab")->transform().setPosition({8, 3, 0});
        });
        ASSERT_EQ(r.rc, 0);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        auto at = [&](Vec2 p) { return pixel(r.shot, int(p.x), 89 - int(p.y)); };
        const int ground = brightness(at(open)), under = brightness(at(shaded));
        const bool moved = c.moveAt >= 0;
        if (moved)
            EXPECT_NEAR(under, ground, 12) << "the shadow stayed where the slab was";
        else
            EXPECT_LT(under + 60, ground) << "no shadow beside the slab";
        EXPECT_GE(redraws, 1);
        EXPECT_LE(redraws, moved ? 4 : 2) << "the static shadow map was redrawn on frames nothing changed";
    }
}

// A slab that moves on every frame stays loose, so it is drawn over a copy of the kept map in
// which only what casters covered is copied again: its shadow must not stay where it was on the
// frame before, and the merged slab's shadow must stay.
TEST_F(StaticBatches, AShadowThatMovesEveryFrameLeavesNothingBehind) {
    const std::string shade = kShade;
    scenes["Shade"] = shade.substr(0, shade.rfind(']')) + R"(,
      {"name": "Mover", "position": [5, 3, 0], "scale": [2, 0.2, 2], "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Walls"}]}]})";
    // Back and forth between two places further apart than the slab is wide, ending on the right (the last
    // frame drawn is the one before the last call).
    constexpr int kFrames = 16;
    Vec2 right, left, fixed, open;
    int redraws = 0;
    RenderRun r = run("Shade", kFrames, 160, 90, [&](const FrameInfo& f) {
        if (f.frame == 0) {
            Camera* cam = Camera::main();
            right = Vec2(cam->worldToScreenPoint({5, 0, 2.2f}));
            left = Vec2(cam->worldToScreenPoint({-5, 0, 2.2f}));
            fixed = Vec2(cam->worldToScreenPoint({0, 0, 2.2f}));
            open = Vec2(cam->worldToScreenPoint({2.5f, 0, 5}));
        }
        SceneObject::find("Mover")->transform().setPosition({f.frame % 2 ? -5.0f : 5.0f, 3, 0});
        // Once the still parts are merged, only the loose slab moves.
        if (f.frame >= 6) redraws += Engine::get().module<RenderModule>()->stats().staticShadowRedraws;
    });
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_GT(r.stats.instances, 0) << "the moving slab was merged";
    EXPECT_GT(r.stats.shadowCasters, 0);
    EXPECT_EQ(redraws, 0) << "the static shadow map was redrawn while only the loose slab moved";
    auto at = [&](Vec2 p) { return brightness(pixel(r.shot, int(p.x), 89 - int(p.y))); };
    const int ground = at(open);
    EXPECT_NEAR(at(left), ground, 12) << "the moving slab's shadow stayed where it was";
    EXPECT_LT(at(right) + 60, ground) << "no shadow under the moving slab";
    EXPECT_LT(at(fixed) + 60, ground) << "the still slab's shadow is gone";
}

// A row of round trees with thin slats across their trunks, seen through a narrow lens (10°)
// from `distance` away, fog off so nothing far is hidden: a part's pixel size decides its detail.
std::string grove(float distance, bool ground = false, bool trees = true) {
    std::string objects;
    for (int i = 0; i < (trees ? 5 : 0); ++i) {
        const std::string x = std::to_string(4 + 4 * i); // all in one square of ground
        objects += R"(,{"name": "Crown)" + x + R"(", "position": [)" + x + R"(, 3, 10], "scale": [3, 3, 3],
           "components": [{"type": "MeshRenderer", "mesh": "sphere", "color": [0.3, 0.6, 0.3]}]},
          {"name": "Trunk)" +
                   x + R"(", "position": [)" + x + R"(, 0.8, 10], "scale": [0.5, 1.6, 0.5],
           "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [0.5, 0.35, 0.2]}]},
          {"name": "Slat)" +
                   x + R"(", "position": [)" + x + R"(, 1, 9.6], "scale": [1.6, 0.04, 0.04],
           "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.9, 0.9, 0.9]}]})";
    }
    // A ground far larger than a square, in the trees' square: cut into tiles when merged.
    if (ground)
        objects += R"(,{"name": "Ground", "position": [12, 0, 10], "scale": [900, 1, 900],
           "components": [{"type": "MeshRenderer", "mesh": "plane", "material": "Grass", "castShadows": false}]})";
    return R"({"objects": [
      {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "SkyDay", "fog": "Off"}]},
      {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "kind": "Directional", "shadows": false}]},
      {"name": "Main Camera", "position": [12, 2.5, )" +
           std::to_string(10 - distance) + R"(], "components": [{"type": "Camera", "fieldOfView": 10}]})" +
           objects + "]}";
}

int trianglesOf(const MeshGeometry& g) { return int(g.indices.size() / 3); }

// Far away a batch draws at a lower detail level, for the same picture but a few pixels: near,
// every part and facet; where the slats are under half a pixel thick they are left out; further
// still the crowns and trunks, a few pixels across, take their coarse facets.
TEST_F(StaticBatches, FarBatchesDrawFewerFacetsForTheSamePicture) {
    const int box = trianglesOf(buildPrimitive(Primitive::Box));
    const int sphere = trianglesOf(buildPrimitive(Primitive::Sphere));
    const int cylinder = trianglesOf(buildPrimitive(Primitive::Cylinder));
    const int coarseSphere = trianglesOf(buildCoarsePrimitive(Primitive::Sphere));
    const int coarseCylinder = trianglesOf(buildCoarsePrimitive(Primitive::Cylinder));
    ASSERT_LT(coarseSphere * 2, sphere);
    ASSERT_LT(coarseCylinder, cylinder);
    struct Case {
        const char* what;
        float distance;
        int triangles; // per tree
        bool coarse;   // below full detail
        int changed;   // at most this share of the grove's pixels changes (1 / changed)
        int loose;     // per tree before the merge (loose parts leave out their specks too)
    };
    const Case cases[] = {
        {"near", 70, sphere + cylinder + box, false, 100, sphere + cylinder + box},
        {"slats a speck", 300, sphere + cylinder, true, 10, sphere + cylinder},
        // Each pixel of a crown 5 across shows another facet: a few of them turn to the light.
        {"crowns a few pixels", 650, coarseSphere + coarseCylinder, true, 4, sphere + cylinder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenes["Grove"] = grove(c.distance);
        RenderRun loose = run("Grove", 1, 320, 180); // not merged yet: every part as it is
        RenderRun merged = run("Grove", 8, 320, 180);
        ASSERT_EQ(loose.rc, 0);
        ASSERT_EQ(merged.rc, 0);
        ASSERT_TRUE(merged.errors.empty()) << merged.errors.front();
        ASSERT_EQ(merged.stats.batches, 1);
        EXPECT_EQ(loose.stats.triangles, 5 * c.loose) << "a tree is out of view";
        EXPECT_EQ(merged.stats.coarseBatches, c.coarse ? 1 : 0);
        EXPECT_EQ(merged.stats.triangles + merged.stats.backFaces, 5 * c.triangles);
        int differ = 0, covered = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                const Rgb a = pixel(loose.shot, x, y);
                if (a.g > a.b) ++covered; // the crowns and trunks, against the blue sky
                if (!near(a, pixel(merged.shot, x, y), 24)) ++differ;
            }
        EXPECT_GT(covered, 60) << "the grove is not in the picture";
        EXPECT_LE(differ, covered / c.changed) << differ << " of " << covered << " pixels changed";
    }
}

// A square that also holds a ground reaching far beyond it takes its detail level from its own
// parts, not from the ground's tiles around the camera: the slats far away are left out there
// too, and the tiles are drawn as they are.
TEST_F(StaticBatches, AGroundInTheSquareLeavesItsFarPartsAtTheirOwnDetail) {
    const int sphere = trianglesOf(buildPrimitive(Primitive::Sphere));
    const int cylinder = trianglesOf(buildPrimitive(Primitive::Cylinder));
    scenes["Ground"] = grove(300, true, false);
    scenes["Grove"] = grove(300, true);
    RenderRun ground = run("Ground", 8, 320, 180);
    RenderRun merged = run("Grove", 8, 320, 180);
    ASSERT_EQ(ground.rc, 0);
    ASSERT_EQ(merged.rc, 0);
    ASSERT_TRUE(merged.errors.empty()) << merged.errors.front();
    ASSERT_EQ(merged.stats.batches, 1);
    EXPECT_GT(ground.stats.triangles, 0) << "the ground is not drawn";
    EXPECT_EQ(merged.stats.coarseBatches, 1);
    EXPECT_EQ(merged.stats.triangles + merged.stats.backFaces,
              ground.stats.triangles + ground.stats.backFaces + 5 * (sphere + cylinder))
        << "the slats are still drawn";
}

// Loose parts, which move, are left out as the batches' parts are: a slat under half a pixel
// thick where it stands is not drawn, the crown beside it is.
TEST_F(StaticBatches, LooseSpecksAreLeftOutLikeTheBatchesOnes) {
    struct Case {
        const char* what;
        float distance;
        int instances; // of the moving tree's crown, trunk and slat
    };
    const Case cases[] = {{"near", 70, 3}, {"slat a speck", 300, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenes["Grove"] = grove(c.distance);
        RenderRun r = run("Grove", 8, 320, 180, [&](const FrameInfo& f) {
            // One tree sways on every frame, so it is never merged.
            for (const char* part : {"Crown4", "Trunk4", "Slat4"}) {
                Transform& t = SceneObject::find(part)->transform();
                Vec3 p = t.position();
                p.y += (f.frame % 2 ? 0.001f : -0.001f);
                t.setPosition(p);
            }
        });
        ASSERT_EQ(r.rc, 0);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        EXPECT_EQ(r.stats.batches, 1) << "the trees that keep still are not merged";
        EXPECT_EQ(r.stats.instances, c.instances);
    }
}

} // namespace
} // namespace ws::test
