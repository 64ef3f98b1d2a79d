/*
 * Walks a waypoint-following component through small scenes on the headless engine and compares
 * where its object stands with positions worked out by hand. SetUp stores one scene text per loop
 * type under that type's name, and a test must load one before it uses walker() or mover(). Time
 * passes only in whole frames through advance() and frames(), so at speed 1 the seconds walked
 * equal the units covered. State is changed between frames by messages, enabling, time scale or
 * edits to the route, and the next positions show the effect.
 */
#include "sdk/pathmover/path_mover.h"
#include "tests/unit/support/engine_fixture.h"

#include <functional>
#include <memory>
#include <string>

namespace ws::test {
namespace {

// A 2 x 2 square route W0 (origin) -> W1 (+x) -> W2 -> W3, walked at 1 unit per second.
std::string routeScene(const std::string& loopType) {
    // The open route is 6 units long, and the closing leg from W3 to W0 makes it 8. Parked lists
    // its waypoints one by one and starts disabled off the route; Near starts inactive, about 0.28
    // from W2.
    return R"({"objects": [
        {"name": "Route", "children": [{"name": "W0", "position": [0, 0, 0]}, {"name": "W1", "position": [2, 0, 0]},
                                       {"name": "W2", "position": [2, 0, 2]}, {"name": "W3", "position": [0, 0, 2]}]},
        {"name": "Walker", "components": [{"type": "PathMover", "pathContainer": "/Route", "speed": 1,
                                           "loopType": ")" +
           loopType + R"("}]},
        {"name": "Parked", "position": [5, 0, 5],
         "components": [{"type": "PathMover", "waypoints": ["/Route/W0", "/Route/W1"], "speed": 1, "enabled": false}]},
        {"name": "Near", "position": [2.2, 0, 2.2], "active": false,
         "components": [{"type": "PathMover", "pathContainer": "/Route", "speed": 1, "startAtNearest": true}]}]})";
}

// The tolerance of 0.002 is well below one frame's step of about 0.0167 at speed 1, so a single
// frame too many or too few along an axis fails.
void expectAt(const SceneObject& o, Vec3 want, const char* what = "") {
    Vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, want.x, 2e-3f) << what;
    EXPECT_NEAR(p.y, want.y, 2e-3f) << what;
    EXPECT_NEAR(p.z, want.z, 2e-3f) << what;
}

class PathMoverTest : public EngineFixture {
public:
    // The base SetUp comes first because it makes the engine. The scene texts can follow it, as
    // the scene builder looks into the map only when a scene is loaded.
    void SetUp() override {
        EngineFixture::SetUp();
        registerPathMoverTypes();
        for (const char* t : {"once", "loop", "pingPong"}) scenes[t] = routeScene(t);
    }
    SceneObject& walker() { return *SceneObject::find("Walker"); }
    // The name is a full path with a leading slash, and both the object and its component must
    // exist, since the pointers are followed directly.
    PathMover& mover(const char* name) {
        return *engine->activeScene().findPath(name)->getComponent<PathMover>();
    }
};

TEST_F(PathMoverTest, LoopTypesDecideWhatComesAfterTheLastWaypoint) {
    struct Case {
        const char* loopType;
        // The three advances add up to 7 seconds, one unit past W3. A once route has stopped at
        // (0, 0, 2), a loop is one unit down the closing leg at (0, 0, 1), and pingPong has turned
        // back toward W2 to (1, 0, 2).
        Vec3 atSeven;
        bool finished;
    };
    for (const Case& c :
         {Case{"once", {0, 0, 2}, true}, Case{"loop", {0, 0, 1}, false}, Case{"pingPong", {1, 0, 2}, false}}) {
        SCOPED_TRACE(c.loopType);
        // Loading again for each case puts the walker back at W0 with a new component, so no case
        // inherits progress.
        ASSERT_TRUE(engine->loadSceneNow(c.loopType));
        advance(1.0);
        expectAt(walker(), {1, 0, 0}, "one unit along the first leg");
        EXPECT_NEAR(walker().transform().forward().x, 1.0f, 1e-4f) << "faces where it walks";
        advance(2.0);
        expectAt(walker(), {2, 0, 1}, "corners are followed");
        advance(4.0);
        expectAt(walker(), c.atSeven);
        EXPECT_EQ(mover("/Walker").isFinished(), c.finished);
        if (c.finished) {
            advance(3.0);
            expectAt(walker(), c.atSeven, "a finished route stays at its end");
        }
    }
}

TEST_F(PathMoverTest, PausedForTwentySecondsResumesFromTheSamePlace) {
    ASSERT_TRUE(engine->loadSceneNow("loop"));
    advance(2.5);
    expectAt(walker(), {2, 0, 0.5f});
    EXPECT_EQ(walker().sendMessage("Pause"), 1);
    // The position is later compared exactly, without a tolerance: a paused mover must not write
    // even a slightly different one.
    Vec3 held = walker().transform().position();
    advance(20.0);
    EXPECT_EQ(walker().transform().position(), held);
    EXPECT_TRUE(mover("/Walker").isPaused());
    walker().sendMessage("Pause"); // a second pause changes nothing
    walker().sendMessage("Resume");
    // A single frame shows whether the pause leaked into the walk: had the 20 seconds been
    // counted, the step would be far longer than 1/60. It also shows that one Resume undoes two
    // Pauses.
    frames(1);
    Vec3 p = walker().transform().position();
    EXPECT_NEAR(glm::length(p - held), 1.0f / 60.0f, 1e-4f) << "one frame's step from where it stood";
    EXPECT_GT(p.z, held.z) << "still heading for W2";
    walker().sendMessage("Resume"); // resuming a walking mover changes nothing
    // One frame has already run since Resume, so this completes exactly one second of walking,
    // from z 0.5 to 1.5.
    advance(1.0 - 1.0 / 60.0);
    expectAt(walker(), {2, 0, 1.5f});
}

TEST_F(PathMoverTest, DisabledMoverStandsStillAndEnablingWalksOnFromWhereItStands) {
    ASSERT_TRUE(engine->loadSceneNow("once"));
    SceneObject& parked = *SceneObject::find("Parked");
    advance(5.0);
    expectAt(parked, {5, 0, 5}, "disabled in the scene");
    mover("/Parked").setEnabled(true);
    advance(1.0);
    // From (5, 0, 5) straight toward W0, not jumping onto the route.
    Vec3 toward = glm::normalize(Vec3(-5, 0, -5));
    expectAt(parked, Vec3(5, 0, 5) + toward, "walks from where it stood");
    // W0 is about 7.07 units from the start, so the two separate seconds of walking both fall on
    // the same straight leg and can share one direction.
    mover("/Parked").setEnabled(false);
    Vec3 held = parked.transform().position();
    advance(3.0);
    EXPECT_EQ(parked.transform().position(), held);
    mover("/Parked").setEnabled(true);
    advance(1.0);
    expectAt(parked, held + toward, "walks on toward the same waypoint");

    // Time scale 0 holds every mover.
    Time::timeScale = 0;
    Vec3 w = walker().transform().position();
    // advance() counts real time, so it ends even though the scaled time stands still.
    advance(2.0);
    EXPECT_EQ(walker().transform().position(), w);
    Time::timeScale = 1;

    // The nearest waypoint first, when the mover is set up so.
    SceneObject& near = *engine->activeScene().findPath("/Near");
    near.setActive(true);
    // No frame runs after the activation, so the nearest waypoint must be chosen while the object
    // is being activated. From (2.2, 0, 2.2) that is W2, index 2.
    EXPECT_EQ(near.getComponent<PathMover>()->currentWaypoint(), 2);
}

// The mover keeps its route between frames; a change to what the route is made of reaches it at
// once: a waypoint destroyed, another list in its waypoints field, a child added to its container.
TEST_F(PathMoverTest, ARouteChangedWhileWalkingIsFollowedAtOnce) {
    struct Case {
        const char* what;
        const char* mover;
        double changeAt; // seconds of walking
        std::function<void(PathMover&)> change;
        double measureAt; // seconds after the change
        // A point, not a direction: the check subtracts the current position from it.
        Vec3 heading;     // where it walks then
    };
    // In the first case the walker is at (0.5, 0, 0) on its way to index 1; without W1 that index
    // names W2. In the last it is at (0.5, 0, 2) when the child is added, passes W3 half a second
    // later and is half a unit beyond it when measured.
    const Case cases[] = {
        {"the waypoint ahead destroyed (the next one moves up)",
         "/Walker",
         0.5,
         [](PathMover&) { SceneObject::destroy(*SceneObject::find("W1")); },
         0,
         {2, 0, 2}},
        {"another list of the same length",
         "/Parked",
         0.5,
         [](PathMover& m) {
             auto& r = *SceneObject::find("Route");
             m.waypoints = {r.child(2)->handle(), r.child(3)->handle()};
         },
         0,
         {2, 0, 2}},
        // Half a unit before the end of a once route: it turns to the new last waypoint instead
        // of finishing.
        {"a waypoint added to the container",
         "/Walker",
         5.5,
         [](PathMover&) { SceneObject::find("Spare")->setParent(SceneObject::find("Route")); },
         1.0,
         {-3, 0, 0}},
    };
    std::string grow = routeScene("once");
    // The last "]}" closes the object list and the document, so inserting before it appends Spare
    // as one more root object.
    grow.insert(grow.rfind("]}"), R"(, {"name": "Spare", "position": [-3, 0, 0]})");
    scenes["grow"] = grow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(engine->loadSceneNow("grow"));
        PathMover& m = mover(c.mover);
        // Parked starts disabled; for Walker this changes nothing.
        m.setEnabled(true);
        SceneObject& o = m.object();
        advance(c.changeAt);
        c.change(m);
        advance(c.measureAt);
        // Where measureAt is 0, advance() runs no frame, so this one lets the mover take up the
        // change before the start point is read.
        frames(1);
        Vec3 from = o.transform().position();
        advance(0.5);
        Vec3 step = o.transform().position() - from;
        // Stops the test before a zero step would be normalized.
        ASSERT_GT(glm::length(step), 0.1f) << "it walks on";
        // A dot product above 0.999 allows about 2.6 degrees off the line to the target.
        EXPECT_GT(glm::dot(glm::normalize(step), glm::normalize(c.heading - from)), 0.999f)
            << "toward " << c.heading.x << ", " << c.heading.z;
        EXPECT_FALSE(m.isFinished());
    }
}

TEST_F(PathMoverTest, FinishedOnceRouteStartsOverWhenEnabledAgain) {
    ASSERT_TRUE(engine->loadSceneNow("once"));
    // The route takes 6 seconds, so the mover is finished by now.
    advance(7.0);
    ASSERT_TRUE(mover("/Walker").isFinished());
    mover("/Walker").setEnabled(false);
    // Enabling a finished mover resets its progress at once, before any frame, but not its
    // position. A mover disabled halfway keeps its waypoint instead.
    mover("/Walker").setEnabled(true);
    EXPECT_FALSE(mover("/Walker").isFinished());
    EXPECT_EQ(mover("/Walker").currentWaypoint(), 0);
    advance(1.0);
    expectAt(walker(), {0, 0, 1}, "from the end of the route back toward W0");
}

} // namespace
} // namespace ws::test
