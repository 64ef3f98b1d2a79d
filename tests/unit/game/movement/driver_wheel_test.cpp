// The driver wheel: the angle a roll gives, and the wheel of a car driven along a track.
#include "game/movement/driver_wheel.h"
#include "game/movement/movement_types.h"
#include "game/movement/way_points.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ws::test {
namespace {

constexpr float kPi = 3.14159265358979f;

TEST(DriverWheelArithmetic, RollTurnsByDistanceOverRadius) {
    struct Case {
        const char* what;
        float angle, distance, radius, expected;
    };
    const Case cases[] = {
        {"a sixth of a radian per unit on a radius of 6", 0, kPi, 6, 30},
        {"half a turn", 10, kPi * 0.5f, 0.5f, 190},
        {"past a whole turn wraps", 350, kPi / 9, 1, 10},
        {"backwards turns the other way", 20, -kPi / 6, 1, 350},
        {"a whole turn back to where it was", 45, 2 * kPi * 0.7f, 0.7f, 45},
        {"standing still keeps the angle", 123, 0, 0.5f, 123},
        {"no radius: no turn", 40, 5, 0, 40},
        {"a negative radius is no radius", 40, 5, -1, 40},
    };
    for (auto& c : cases) {
        float a = driverwheel::rolled(c.angle, c.distance, c.radius);
        EXPECT_NEAR(std::fmod(a - c.expected + 540.0f, 360.0f) - 180.0f, 0, 1e-3) << c.what << ": " << a;
        EXPECT_GE(a, 0) << c.what;
        EXPECT_LT(a, 360) << c.what;
    }
}

TEST(DriverWheelArithmetic, OnlyTheMoveAlongTheHeadingCounts) {
    const Quat east = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)); // forward is +X
    struct Case {
        const char* what;
        Vec3 to;
        float expected;
    };
    const Case cases[] = {
        {"forwards", Vec3(3, 0, 0), 3},
        {"backwards", Vec3(-2, 0, 0), -2},
        {"sideways drift", Vec3(0, 0, 4), 0},
        {"up and down", Vec3(0, 5, 0), 0},
        {"at an angle: the part along the heading", Vec3(3, 0, 4), 3},
    };
    for (auto& c : cases)
        EXPECT_NEAR(driverwheel::alongHeading(Vec3(0), c.to, east), c.expected, 1e-5) << c.what;
}

class DriverWheelScene : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerMovementTypes();
        // A car heading +Z on a straight track, its driver wheel (radius 0.5) a child, and a
        // second car whose wheel names the first one as its car.
        scenes["Line"] = R"({"objects": [
            {"name": "Track", "components": [{"type": "WayPoints"}], "children": [
                {"name": "N0", "position": [0, 0, 100]}, {"name": "N1", "position": [0, 0, 200]}]},
            {"name": "Car", "components": [{"type": "WayPath", "path": "/Track", "objectToMoveTowards": "/Track/N0",
                                              "speed": 3, "turnSpeed": 5}],
             "children": [{"name": "Driver", "position": [0, 0.5, 2],
                           "components": [{"type": "DriverWheel", "radius": 0.5}]}]},
            {"name": "Other", "children": [{"name": "Driver2",
                 "components": [{"type": "DriverWheel", "car": "/Car", "radius": 1}]}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Line"));
        car = SceneObject::find("Car");
        wheel = SceneObject::find("Driver")->getComponent<DriverWheel>();
        other = SceneObject::find("Driver2")->getComponent<DriverWheel>();
    }
    // The wheel's own rotation as an angle about its x axis, in [0, 360).
    static float spin(SceneObject* o) {
        Quat q = o->transform().localRotation();
        float a = glm::degrees(2 * std::atan2(q.x, q.w));
        return a < 0 ? a + 360 : a;
    }
    SceneObject* car = nullptr;
    DriverWheel* wheel = nullptr;
    DriverWheel* other = nullptr;
};

TEST_F(DriverWheelScene, TurnsWithTheDistanceTheCarRolled) {
    frames(60); // 3 units at 3 units a second
    ASSERT_NEAR(car->transform().position().z, 3, 1e-3);
    const float expected = std::fmod(glm::degrees(3.0f / 0.5f), 360.0f); // 343.77
    EXPECT_NEAR(wheel->angle, expected, 0.05);
    EXPECT_NEAR(spin(&wheel->object()), expected, 0.05);
    // The wheel that names the car turns by the same roll on its own radius.
    EXPECT_NEAR(other->angle, glm::degrees(3.0f), 0.05);
}

TEST_F(DriverWheelScene, StandsStillWithTheCar) {
    frames(20);
    car->getComponent<WayPath>()->speed = 0;
    frames(1);
    const float held = wheel->angle;
    frames(30);
    EXPECT_FLOAT_EQ(wheel->angle, held);
    EXPECT_GT(held, 0);
}

TEST_F(DriverWheelScene, APlacementWhileSwitchedOffDoesNotSpinIt) {
    frames(10);
    const float before = wheel->angle;
    car->setActive(false);
    car->transform().setLocalPosition(car->transform().localPosition() + Vec3(0, 0, 40));
    car->getComponent<WayPath>()->speed = 0;
    car->setActive(true);
    frames(3);
    EXPECT_NEAR(wheel->angle, before, 1e-4);
}

TEST_F(DriverWheelScene, AWheelWithoutARadiusSaysSo) {
    scenes["Bad"] = R"({"objects": [{"name": "Car", "children": [{"name": "Flat",
        "components": [{"type": "DriverWheel", "radius": 0}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Bad"));
    frames(2);
    EXPECT_TRUE(logged("DriverWheel on Flat: the radius must be above 0 (the wheel stays still)"));
}

// The player's trains as the game has them: every wheel of every car turns, each wheel as the
// driver of its size on that car, and a small wheel faster than a large one.
TEST_F(EngineFixture, ThePlayerTrainsWheelsTurnWithTheirCars) {
    registerMovementTypes();
    ASSERT_TRUE(engine->loadSceneNow("TestRollingStock"));
    frames(60); // 1.5 units rolled at 1.5 units a second
    for (const char* train : {"green", "red", "yellow"}) {
        SceneObject* root = SceneObject::find(train);
        ASSERT_TRUE(root) << train;
        for (auto& car : root->children()) {
            SceneObject* wheels = car->findChild("Wheels");
            ASSERT_TRUE(wheels) << train << " " << car->name();
            ASSERT_GE(wheels->children().size(), 8u) << train << " " << car->name();
            for (auto& w : wheels->children()) {
                // The wheel's own turn about x, with the angle the driver of its size has.
                const float radius = w->transform().localScale().y / 2;
                const float expected = driverwheel::rolled(0, 1.5f, radius);
                const Quat q = w->transform().localRotation();
                EXPECT_NEAR(std::abs(q.y) + std::abs(q.z), 0, 1e-4)
                    << train << " " << car->name() << " " << w->name();
                float a = glm::degrees(2 * std::atan2(q.x, q.w));
                if (a < 0) a += 360;
                EXPECT_NEAR(a, expected, 0.5) << train << " " << car->name() << " " << w->name();
            }
        }
    }
}

} // namespace
} // namespace ws::test
