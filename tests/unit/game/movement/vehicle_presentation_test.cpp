// Wheels copying a driver wheel, the engine pitch from the body's speed, and a dragged widget, each
// on a small scene run through the engine's frames.
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/game_types.h"
#include "game/movement/vehicle_presentation.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// Fixture for the scene tests below. Each test puts scene JSON in `scenes`, loads it, runs frames
// and reads the components back. The game types are registered after the base set-up and before a
// load, because the JSON names components such as RotationForWheel and Draggable by string. Input
// is reached through static calls, so TearDown resets it to keep one test's pointer state out of
// the next.
class VehiclePresentation : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
    }
    void TearDown() override {
        Input::reset();
        EngineFixture::TearDown();
    }
    static float degreesApart(const Quat& a, const Quat& b) { return angleBetween(a, b); }
};

TEST_F(VehiclePresentation, WheelsCopyTheDriverWheelEveryFrame) {
    // Two spin wheels (one starting steered, which must not survive) and one front wheel.
    scenes["Wheels"] = R"({"objects": [
      {"name": "Car", "components": [{"type": "RotationForWheel", "Wheeeel": "/Car/Driver",
         "wheeelarray": ["/Car/Rear1", "/Car/Rear2"], "FrontWheelArray": ["/Car/Front"]}],
       "children": [
         {"name": "Driver", "components": []},
         {"name": "Rear1", "components": []},
         {"name": "Rear2", "rotation": [0, 40, 10], "components": []},
         {"name": "Front", "components": []}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Wheels"));
    struct Case {
        const char* what;
        Vec3 driver, spin, front;
    };
    // The rear wheels keep only the driver's x angle, while the front wheel takes the whole
    // rotation: a driver at {100, 20, 0} gives {100, 0, 0} behind and {100, 20, 0} in front. The
    // cases share one loaded scene, so each also shows that the previous pose is replaced and not
    // added to.
    const Case cases[] = {
        {"spin and steering", {30, 15, 0}, {30, 0, 0}, {30, 15, 0}},
        {"standing still", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"spun past a quarter turn keeps its direction", {120, 0, 0}, {120, 0, 0}, {120, 0, 0}},
        {"past half a turn", {200, 0, 0}, {200, 0, 0}, {200, 0, 0}},
        {"spun past a quarter turn while steering", {100, 20, 0}, {100, 0, 0}, {100, 20, 0}},
        {"roll goes to the front wheels only", {10, 0, 5}, {10, 0, 0}, {10, 0, 5}},
    };
    auto rot = [](const char* name) { return SceneObject::find(name)->transform().localRotation(); };
    for (auto& c : cases) {
        SceneObject::find("Driver")->transform().setLocalRotation(quatFromEuler(c.driver));
        frames(1);
        // The check is the angle between two rotations, not their Euler triples, since different
        // triples can describe the same rotation.
        EXPECT_LT(degreesApart(rot("Rear1"), quatFromEuler(c.spin)), 1e-2f) << c.what;
        EXPECT_LT(degreesApart(rot("Rear2"), quatFromEuler(c.spin)), 1e-2f) << c.what;
        EXPECT_LT(degreesApart(rot("Front"), quatFromEuler(c.front)), 1e-2f) << c.what;
    }
}

TEST(WheelAngles, ReadsTheTripleWithTheLeastSteering) {
    struct Case {
        Vec3 in, out;
    };
    // A rotation has two Euler readings, (x, y, z) and (180 - x, y + 180, z + 180). So {60, 180,
    // 180} is the same turn as {120, 0, 0}, and the second is expected because its y is nearer to
    // zero. Keeping only x from the first reading would show a wheel at 60 instead of 120.
    // Nearness counts round the circle: 350 is 10 degrees from straight, so {45, 350, 0} stays,
    // and the result is still written as 350, not -10.
    const Case cases[] = {{{30, 15, 0}, {30, 15, 0}},
                          {{120, 0, 0}, {120, 0, 0}},
                          {{270, 0, 0}, {270, 0, 0}},
                          {{60, 180, 180}, {120, 0, 0}},
                          {{45, 350, 0}, {45, 350, 0}}};
    for (auto& c : cases) {
        Vec3 a = wheels::localAngles(quatFromEuler(c.in));
        EXPECT_NEAR(a.x, c.out.x, 1e-2) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_NEAR(a.y, c.out.y, 1e-2) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_NEAR(a.z, c.out.z, 1e-2) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST_F(VehiclePresentation, EnginePitchFollowsTheBodysSpeedUnclamped) {
    // A kinematic body keeps the velocity the test gives it.
    scenes["Engine"] = R"({"objects": [
      {"name": "Car", "components": [{"type": "RigidBody", "isKinematic": true, "useGravity": false},
         {"type": "AudioSource", "clip": "engine_hum", "loop": true}, {"type": "VehicleSound"}]},
      {"name": "Truck", "components": [{"type": "RigidBody", "isKinematic": true, "useGravity": false},
         {"type": "AudioSource", "clip": "engine_hum", "loop": true},
         {"type": "VehicleSound", "minPitch": 1, "maxPitch": 2, "maxSpeed": 10}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Engine"));
    struct Case {
        const char* car;
        Vec3 velocity;
        float pitch;
    };
    // Pitch rises linearly with speed. Truck spells out its range: 1 + (2 - 1) * 5 / 10 = 1.5 at
    // speed 5. Car relies on the component's defaults, which give 0.5 at rest and 1/16 more per
    // unit of speed, so {3, 0, 4} has length 5 and gives 0.5 + 5/16 = 0.8125.
    const Case cases[] = {
        {"Car", {0, 0, 0}, 0.5f},  {"Car", {0, 0, 4}, 0.75f},   {"Car", {8, 0, 0}, 1.0f},
        {"Car", {0, 0, 16}, 1.5f}, {"Car", {3, 0, 4}, 0.8125f}, // the length of the velocity, not one axis
        {"Car", {0, -8, 0}, 1.0f}, {"Truck", {0, 0, 5}, 1.5f},  {"Truck", {0, 0, 0}, 1.0f},
    };
    for (auto& c : cases) {
        SceneObject* car = SceneObject::find(c.car);
        car->getComponent<RigidBody>()->velocity = c.velocity;
        frames(1);
        EXPECT_FLOAT_EQ(car->getComponent<AudioSource>()->pitch, c.pitch)
            << c.car << " at " << glm::length(c.velocity);
        auto* s = car->getComponent<VehicleSound>();
        EXPECT_FLOAT_EQ(s->currentSpeed, glm::length(c.velocity));
        // The modifier is the width of the pitch range and does not change with speed; for Truck
        // it is 2 - 1 = 1.
        EXPECT_FLOAT_EQ(s->pitchModifier, s->maxPitch - s->minPitch);
    }
    // The sound played from the start; its pitch now follows the speed while it loops.
    EXPECT_TRUE(SceneObject::find("Car")->getComponent<AudioSource>()->isPlaying());
}

TEST_F(VehiclePresentation, EngineSoundWithoutBodyOrSourceSaysSoAndLeavesThePitch) {
    scenes["Broken"] = R"({"objects": [
      {"name": "NoBody", "components": [{"type": "AudioSource", "pitch": 0.9}, {"type": "VehicleSound"}]},
      {"name": "NoSource", "components": [{"type": "RigidBody"}, {"type": "VehicleSound"}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Broken"));
    frames(3);
    EXPECT_TRUE(logged("VehicleSound on NoBody: no rigid body to take the speed from"));
    EXPECT_TRUE(logged("VehicleSound on NoSource: no audio source to pitch"));
    // 0.9 differs from the 0.5 that a default VehicleSound gives at rest, so treating a missing
    // body as speed zero would fail here.
    EXPECT_FLOAT_EQ(SceneObject::find("NoBody")->getComponent<AudioSource>()->pitch, 0.9f);
}

TEST_F(VehiclePresentation, DraggedWidgetMovesByThePointersPixels) {
    // 1280 x 768 is 1.6 screen pixels per canvas unit: the widget still moves pixel for pixel.
    Input::setScreenSize(1280, 768);
    scenes["Drag"] = R"({"objects": [
      {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [200, 100],
            "sizeDelta": [100, 50]},
           {"type": "Image"}, {"type": "Draggable"}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Drag"));
    frames(1);
    auto* rt = SceneObject::find("Panel")->getComponent<RectTransform>();
    const Vec2 start = rt->position();
    // The anchored position (200, 100) times 1.6 is (320, 160), so `position()` is in screen
    // pixels. A drag delta added as canvas units would move the widget 16 pixels instead of 10.
    ASSERT_NEAR(start.x, 320, 1e-3);
    ASSERT_NEAR(start.y, 160, 1e-3);

    // A drag step of (+10, -5) pixels, as the event system hands it over.
    PointerEvent e;
    e.delta = {10, -5};
    e.dragging = true;
    SceneObject::find("Panel")->getComponent<Draggable>()->onDrag(e);
    EXPECT_NEAR(rt->position().x - start.x, 10, 1e-3);
    EXPECT_NEAR(rt->position().y - start.y, -5, 1e-3);

    // The same through the mouse: a press on the widget, three moves, a release.
    const Vec2 before = rt->position();
    // The press lands on the widget's current position, read again because the direct `onDrag`
    // call has already moved it.
    Input::injectMouseButton(0, true, before);
    frames(1);
    // Offsets from the press point, not from one another: the steps are (10, -5), (20, 0) and (0,
    // 45), which add up to the (30, 40) expected at the end. Dropping the first step would leave x
    // at 20.
    const Vec2 path[] = {{10, -5}, {30, -5}, {30, 40}};
    for (Vec2 p : path) {
        Input::injectMouseMove(before + p);
        frames(1);
    }
    // Released where the last move ended, so the release itself adds no distance.
    Input::injectMouseButton(0, false, before + path[2]);
    frames(1);
    EXPECT_NEAR(rt->position().x - before.x, 30, 1e-3);
    EXPECT_NEAR(rt->position().y - before.y, 40, 1e-3);
}

} // namespace
} // namespace ws::test
