// Camera projection: screen points, rays and viewports, headless (Screen stays 800 x 480).
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {
namespace {

class CameraMath : public EngineFixture {
public:
    // Loads a scene with a single object whose component list is the given text, so json must be a
    // complete component object. The load is checked with EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    Camera& makeCamera(const char* json) {
        scenes["Cam"] = std::string(R"({"objects": [{"name": "Eye", "components": [)") + json + "]}]}";
        EXPECT_TRUE(engine->loadSceneNow("Cam")) << (log.empty() ? "" : log.back());
        return *SceneObject::find("Eye")->getComponent<Camera>();
    }
};

TEST_F(CameraMath, TheViewIsNotMirroredRightIsRightAndUpIsUp) {
    Camera& cam = makeCamera(R"({"type": "Camera"})");
    // A point straight ahead lands in the middle of the 800 x 480 screen, at (400, 240), and its z
    // is the distance in front of the camera.
    Vec3 centre = cam.worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 240, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    EXPECT_GT(cam.worldToScreenPoint({1, 0, 10}).x, 400); // +X is to the right
    EXPECT_GT(cam.worldToScreenPoint({0, 1, 10}).y, 240); // +Y is up (origin bottom-left)
    EXPECT_LT(cam.worldToScreenPoint({0, 0, -10}).z, 0);  // behind the camera
    // Turning the camera to face +X brings +X ahead and +Z to its left.
    cam.transform().setEulerAngles({0, 90, 0});
    EXPECT_NEAR(cam.worldToScreenPoint({10, 0, 0}).x, 400, 1e-3);
    EXPECT_LT(cam.worldToScreenPoint({10, 0, 3}).x, 400);
}

TEST_F(CameraMath, RaysThroughScreenPointsProjectBackOntoThem) {
    struct Case {
        const char* camera;
        Vec3 position;
        Vec3 euler;
    };
    const Case cases[] = {
        {R"({"type": "Camera", "fieldOfView": 60})", {0, 0, 0}, {0, 0, 0}},
        {R"({"type": "Camera", "fieldOfView": 35, "rect": [0.5, 0.25, 0.5, 0.5]})", {3, 4, -5}, {20, -30, 0}},
        {R"({"type": "Camera", "orthographic": true, "orthographicSize": 12})", {0, 50, 0}, {90, 0, 0}},
        {R"({"type": "Camera", "orthographic": true, "orthographicSize": 3, "rect": {"x": 0.7, "y": 0.6, "w": 0.3, "h": 0.4}})",
         {1, 2, 3},
         {10, 200, 5}},
    };
    // Some points lie outside the smaller viewports, such as (10, 10) for one that spans x 400 to
    // 800. The mapping must hold there too.
    const Vec2 points[] = {{400, 240}, {10, 10}, {790, 470}, {655, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        Camera& cam = makeCamera(c.camera);
        cam.transform().setPosition(c.position);
        cam.transform().setEulerAngles(c.euler);
        for (Vec2 p : points) {
            ScreenRay ray = cam.screenPointToRay(p);
            // With a unit direction, t below is a distance in world units.
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-4f);
            // Two distances test the direction as well as the origin; a single point could match
            // by luck.
            for (float t : {1.0f, 20.0f}) {
                Vec3 back = cam.worldToScreenPoint(ray.origin + ray.direction * t);
                EXPECT_NEAR(back.x, p.x, 0.05f) << "t " << t;
                EXPECT_NEAR(back.y, p.y, 0.05f) << "t " << t;
            }
        }
    }
}

TEST_F(CameraMath, AViewportCameraMapsItsCentreToTheCentreOfItsRectangle) {
    Camera& cam = makeCamera(R"({"type": "Camera", "rect": [0.5, 0.5, 0.5, 0.5]})");
    // The rectangle starts at (400, 240) and measures 400 x 240, so its centre is (600, 360).
    // Halving both sides leaves the aspect unchanged.
    Vec3 p = cam.worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(p.x, 600, 1e-3);
    EXPECT_NEAR(p.y, 360, 1e-3);
    EXPECT_FLOAT_EQ(cam.aspect(), 800.0f / 480.0f);
    Screen::setSize(1280, 720);
    // The viewport follows the new size at once: 640 + 640 / 2 = 960.
    EXPECT_NEAR(cam.worldToScreenPoint({0, 0, 10}).x, 960, 1e-3);
    // The size is shared by the whole process, so it is put back for the tests that follow.
    Screen::setSize(800, 480);
}

TEST_F(CameraMath, MainIsTheMainCameraTagElseTheFirstEnabledCamera) {
    scenes["Two"] = R"({"objects": [
        {"name": "Off", "components": [{"type": "Camera", "enabled": false}]},
        {"name": "First", "components": [{"type": "Camera"}]},
        {"name": "Tagged", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Two"));
    // The tag wins although this camera comes last in the scene.
    EXPECT_EQ(&Camera::main()->object(), SceneObject::find("Tagged"));
    SceneObject::find("Tagged")->setActive(false);
    // "Off" comes earlier but its component is disabled, so the search passes over it.
    EXPECT_EQ(&Camera::main()->object(), SceneObject::find("First"));
    SceneObject::find("First")->getComponent<Camera>()->setEnabled(false);
    // With no usable camera the result is null, which callers have to expect.
    EXPECT_EQ(Camera::main(), nullptr);
}

} // namespace
} // namespace ws::test
