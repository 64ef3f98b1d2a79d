// The brake that brings the train to rest at its platform while a stop hides the HUD: its
// arithmetic, and a small scene with a straight track, a two-car train on the throttle and a stop
// that the test switches on as a station marker would.
#include "engine/ui/slider.h"
#include "game/game_types.h"
#include "game/movement/way_points.h"
#include "game/stations/platform_brake.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ws::test {
namespace {

// Checks the brake first as plain arithmetic, from tables of speeds and distances, and then in a
// running scene. There the throttle sets the speed of both cars until arrive hides the HUD and
// starts the stop; from then on the brake lowers the speed until the train stands at the mark.
// When the HUD returns, the brake sets the throttle to zero and lets go. A stop that leaves the
// HUD visible never takes the train from the throttle.
TEST(PlatformBrakeArithmetic, DecelerationStopsAtTheMarkWithinBounds) {
    struct Case {
        const char* what;
        float speed, distance, expected;
    };
    // The base value is speed squared over twice the distance: 36 / 20 = 1.8. At 20 units that
    // gives 0.9 and at 3 units 6, and the two bounds replace these. At or past the mark the
    // formula has no usable distance, so the maximum applies.
    const Case cases[] = {
        {"full throttle, 10 units to go", 6, 10, 1.8f},
        {"full throttle, 20 units to go: at least the minimum", 6, 20, brake::kMinDeceleration},
        {"full throttle, 3 units to go: capped", 6, 3, brake::kMaxDeceleration},
        {"slow, far away: at least the minimum", 1, 50, brake::kMinDeceleration},
        {"at the mark", 6, 0, brake::kMaxDeceleration},
        {"past the mark", 6, -4, brake::kMaxDeceleration},
    };
    for (auto& c : cases) EXPECT_NEAR(brake::decelerationFor(c.speed, c.distance), c.expected, 1e-4f) << c.what;
}

TEST(PlatformBrakeArithmetic, NextSpeedFallsAndNeverTurnsBack) {
    struct Case {
        const char* what;
        float speed, distance, decel, dt, expected;
    };
    // The speed that still stops in time is the root of 2 * decel * distance: 6 at 20 units,
    // 1.8974 at 2. A train below that curve keeps its speed. At 0.01 units the curve would still
    // allow about 0.13, but the expected speed is 0, so that close counts as arrived. Past the
    // mark the maximum deceleration applies, cut off at zero.
    const Case cases[] = {
        {"standing stays standing", 0, 20, 0.9f, 0.1f, 0},
        {"on the curve: holds its speed", 6, 20, 0.9f, 0.1f, 6},
        {"far before the curve: holds its speed", 3, 40, 0.9f, 0.1f, 3},
        {"no faster than still stops in time", 6, 2, 0.9f, 0.1f, 1.8974f},
        {"creeps the last bit", 0.2f, 0.5f, 0.9f, 0.1f, 0.2f},
        {"creeping is no faster than it was", 0.3f, 0.01f, 0.9f, 0.1f, 0},
        {"past the mark: hard stop", 3, -1, 0.9f, 0.1f, 3 - brake::kMaxDeceleration * 0.1f},
        {"past the mark, nearly still: zero, not negative", 0.2f, -1, 0.9f, 0.1f, 0},
        {"paused (dt 0): unchanged", 4, 20, 0.9f, 0, 4},
    };
    for (auto& c : cases)
        EXPECT_NEAR(brake::nextSpeed(c.speed, c.distance, c.decel, c.dt), c.expected, 1e-3f) << c.what;
}

class PlatformBrakeScene : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
    }
    // A track along +Z, the locomotive at z = 0 and a coach 12.5 behind, the stop's mark at `markZ`.
    void load(float markZ) {
        // Thirty nodes, 10 units apart, run to z = 300, well beyond the marks the tests use, so
        // the track does not end under a braking train.
        std::string nodes;
        for (int i = 1; i <= 30; ++i)
            nodes += (i > 1 ? ", " : "") + std::string(R"({"name": "N)") + std::to_string(i) +
                     R"(", "position": [0, 0, )" + std::to_string(i * 10) + "]}";
        scenes["Brake"] = R"({"objects": [
            {"name": "Track", "components": [{"type": "WayPoints"}], "children": [)" +
                          nodes + R"(]},
            {"name": "Train", "children": [
              {"name": "Loco", "components": [{"type": "WayPath", "path": "/Track", "objectToMoveTowards": "/Track/N1", "turnSpeed": 4}]},
              {"name": "Coach", "position": [0, 0, -12.5], "components": [{"type": "WayPath", "path": "/Track", "objectToMoveTowards": "/Track/N1", "turnSpeed": 4}]}]},
            {"name": "HUD", "children": [
              {"name": "Throttle", "components": [{"type": "Slider"}, {"type": "SliderController", "SliderObject": ".", "AllTrain": ["/Train"]}]}]},
            {"name": "Stop", "active": false, "components": [{"type": "PlatformBrake", "StopPoint": "/Stop/Mark", "Throttle": "/HUD/Throttle"}],
             "children": [{"name": "Mark", "position": [0, 0, )" +
                          std::to_string(markZ) + R"(]}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Brake"));
        // The frame lets the components start before the throttle moves. Full throttle means speed
        // 6 in this scene.
        frames(1);
        slider()->setValue(1);
    }
    SceneObject* at(const std::string& p) { return engine->activeScene().findPath(p); }
    Slider* slider() { return at("/HUD/Throttle")->getComponent<Slider>(); }
    float z(const char* car) { return at(std::string("/Train/") + car)->transform().position().z; }
    float speed(const char* car) { return at(std::string("/Train/") + car)->getComponent<WayPath>()->speed; }
    PlatformBrake* brakeOf() { return at("/Stop")->getComponent<PlatformBrake>(); }
    // What a stop does when the marker hands on to it: the HUD goes, the stop starts.
    void arrive() {
        // The order matters: the brake acts only while the HUD is hidden, and a stop that finds it
        // visible releases at once.
        at("/HUD")->setActive(false);
        at("/Stop")->setActive(true);
    }
};

TEST_F(PlatformBrakeScene, BringsTheTrainToRestAtTheMarkAndHandsBackAtThrottleZero) {
    load(60);
    while (z("Loco") < 20) frames(1);
    ASSERT_FLOAT_EQ(speed("Loco"), 6);
    // About 40 units remain, so 36 / 80 = 0.45 would be enough. That lies under the minimum
    // deceleration, so the train first holds its speed and brakes later.
    arrive();
    float last = 6, seconds = 0;
    while (seconds < 10) {
        frames(1);
        // Counts frames as sixtieths of a second, so the loop checks about 600 of them and covers
        // the whole braking.
        seconds += 1.0f / 60;
        ASSERT_LE(speed("Loco"), last + 1e-5f) << "the brake never speeds the train up";
        ASSERT_GE(speed("Loco"), 0);
        EXPECT_FLOAT_EQ(speed("Coach"), speed("Loco")) << "every car at the same speed";
        last = speed("Loco");
    }
    EXPECT_EQ(speed("Loco"), 0);
    EXPECT_NEAR(z("Loco"), 60, 0.3f);
    EXPECT_NEAR(z("Loco") - z("Coach"), 12.5f, 0.3f) << "the coach stops behind, not into the locomotive";
    // Standing still is not the end of braking: the brake holds the train until the HUD is back,
    // since the hidden throttle still reads 1.
    EXPECT_TRUE(brakeOf()->braking());
    EXPECT_FLOAT_EQ(slider()->value(), 1) << "the hidden throttle keeps its value while the stop plays";

    at("/HUD")->setActive(true); // the boarding ends
    frames(3);
    EXPECT_TRUE(brakeOf()->released());
    // Without this reset the returning throttle would still read 1 and drive the train out of the
    // platform.
    EXPECT_FLOAT_EQ(slider()->value(), 0);
    EXPECT_EQ(speed("Loco"), 0);
    EXPECT_NEAR(z("Loco"), 60, 0.3f);
    slider()->setValue(0.5f); // the player drives on; the brake keeps out of it
    frames(2);
    // Half throttle gives half of the full speed of 6, which shows that the brake no longer
    // overrides the slider.
    EXPECT_FLOAT_EQ(speed("Loco"), 3);
}

TEST_F(PlatformBrakeScene, ATrainPastItsMarkStopsWithinASecond) {
    // The mark lies at 10 and the train arrives beyond 14, so the distance is negative from the
    // first braking frame.
    load(10);
    while (z("Loco") < 14) frames(1);
    const float entered = z("Loco");
    arrive();
    frames(65);
    EXPECT_EQ(speed("Loco"), 0);
    // The stopping distance at the maximum deceleration is speed squared over twice that value;
    // the extra 0.2 allows for whole frames.
    EXPECT_LT(z("Loco") - entered, 6 * 6 / (2 * brake::kMaxDeceleration) + 0.2f);
}

TEST_F(PlatformBrakeScene, AStopThatKeepsTheHudLeavesTheThrottleAlone) {
    load(60);
    frames(30);
    // Switched on directly instead of through arrive, so the HUD stays visible.
    at("/Stop")->setActive(true);
    frames(30);
    EXPECT_TRUE(brakeOf()->released());
    EXPECT_FLOAT_EQ(speed("Loco"), 6);
    EXPECT_FLOAT_EQ(slider()->value(), 1);
}

TEST_F(PlatformBrakeScene, PausedTheTrainStandsWhereItIs) {
    load(60);
    while (z("Loco") < 20) frames(1);
    arrive();
    frames(30);
    const float held = z("Loco"), v = speed("Loco");
    Time::timeScale = 0;
    // Two seconds of frames with a time step of zero: the brake must neither move the train nor
    // take speed off it, so both values match those from before the pause.
    frames(120);
    Time::timeScale = 1;
    EXPECT_FLOAT_EQ(z("Loco"), held);
    EXPECT_FLOAT_EQ(speed("Loco"), v);
}

} // namespace
} // namespace ws::test
