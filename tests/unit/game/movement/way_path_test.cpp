// The path follower: its per-frame arithmetic and its walk along a track in a small scene.
#include "game/movement/movement_types.h"
#include "game/movement/way_points.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// Tests run at two levels: the waypath functions get literal inputs and exact expected values,
// then whole scenes are loaded from JSON and stepped frame by frame to see the same rules act
// through the WayPath and WayPoints components. Scene tests built on loadSquare use the fixture's
// car pointer, which is null until that call has succeeded, so it must come before visit or any
// use of car. A follower keeps its target twice, as an index and as an object reference, and
// several tests check that both move together.
TEST(WayPathArithmetic, NodeSwitch) {
    struct Case {
        const char* what;
        int index, count;
        float distance;
        bool circular;
        int expected;
    };
    // The radius is a strict less-than: 1.999 advances and 2.0 does not. A circular path wraps as
    // soon as the index would become the last one, so the last node is never returned when there
    // are several. From index 2 of 4 at distance 1.0 the next index is 3, which is the last, and
    // the answer is 0.
    const Case cases[] = {
        {"far from the node: stay", 1, 5, 2.5f, false, 1},
        {"exactly 2.0 is not within the radius", 1, 5, 2.0f, false, 1},
        {"just inside the radius: next node", 1, 5, 1.999f, false, 2},
        {"open path on its last node stays there", 4, 5, 0.1f, false, 4},
        {"open path reaching the last node", 3, 5, 0.5f, false, 4},
        {"circular path reaching the last node wraps at once", 2, 4, 1.0f, true, 0},
        {"circular path put on its last node by the scene wraps even when far", 3, 4, 50.0f, true, 0},
        {"circular path in the middle behaves like an open one", 0, 4, 1.0f, true, 1},
        {"a one-node circular path stays on node 0", 0, 1, 0.0f, true, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(waypath::nextNodeIndex(c.index, c.count, c.distance, c.circular), c.expected) << c.what;
}

TEST(WayPathArithmetic, MoveIsForwardAndAtMostOneUnit) {
    struct Case {
        float speed, dt, expectedStep;
    };
    // The step is speed × dt held between 0 and 1. For example 6 × 1/3 gives 2 and is cut to 1,
    // while -5 × 0.1 gives -0.5 and is raised to 0.
    const Case cases[] = {
        {6.0f, 1.0f / 60.0f, 0.1f},                       // full throttle at 60 fps
        {3.0f, 0.1f, 0.3f},         {60.0f, 0.02f, 1.0f}, // speed × dt exactly 1
        {6.0f, 1.0f / 3.0f, 1.0f},                        // 2 units owed, capped at 1
        {0.0f, 0.5f, 0.0f},                               // stopped
        {-5.0f, 0.1f, 0.0f},                              // never backwards
    };
    Quat yaw90 = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)); // forward is +X
    for (auto& c : cases) {
        // The start is away from the origin so that a result holding only the step, and not the
        // new position, would fail.
        Vec3 p = waypath::moveForward(Vec3(1, 0, 2), yaw90, c.speed, c.dt);
        EXPECT_NEAR(p.x, 1 + c.expectedStep, 1e-5) << c.speed << " × " << c.dt;
        EXPECT_NEAR(p.z, 2, 1e-5);
    }
}

TEST(WayPathArithmetic, TurnTakesTheFractionOfTheRemainingTurn) {
    Vec3 pos(0, 0, 0), target(10, 0, 0); // 90° to the right of +Z
    struct Case {
        float turnSpeed, dt, expectedYaw;
    };
    // The turn covers turnSpeed × dt of the angle still left, at most all of it. 5 × 0.1 is half
    // of 90°, so 45°; 20 × 0.1 is 2, which is limited to the whole 90° and does not overshoot.
    const Case cases[] = {{5.0f, 0.1f, 45.0f}, {1.0f, 0.25f, 22.5f}, {20.0f, 0.1f, 90.0f}, {0.0f, 0.1f, 0.0f}};
    for (auto& c : cases) {
        Quat q = waypath::turnToward(Quat(1, 0, 0, 0), pos, target, c.turnSpeed, c.dt);
        EXPECT_NEAR(eulerFromQuat(q).y, c.expectedYaw, 1e-3) << c.turnSpeed << " × " << c.dt;
    }
    // Standing on the target keeps the heading.
    Quat q = waypath::turnToward(Quat(1, 0, 0, 0), pos, pos, 5, 0.1f);
    // From a point to itself there is no direction to face. A NaN heading would fail here too,
    // because EXPECT_NEAR does not accept NaN.
    EXPECT_NEAR(eulerFromQuat(q).y, 0, 1e-4);
}

class WayPathScene : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // The scenes name their components by type string, so the movement types have to be
        // registered before a test loads one.
        registerMovementTypes();
    }
    // A square track of four nodes 20 units apart and one car on it.
    void loadSquare(bool circular, int startIndex, const char* carPos = "[0, 0, -10]") {
        // The start node goes into the scene both as a path and as currentNodeIndex. Both come
        // from startIndex, so the car never begins with a target that disagrees with its index.
        std::string startNode = "/Track/N" + std::to_string(startIndex);
        scenes["Square"] = std::string(R"({"objects": [
            {"name": "Track", "components": [{"type": "WayPoints", "isCircular": )") +
                           (circular ? "true" : "false") + R"(}],
             "children": [
                {"name": "N0", "position": [0, 0, 0]},
                {"name": "N1", "position": [20, 0, 0]},
                {"name": "N2", "position": [20, 0, 20]},
                {"name": "N3", "position": [0, 0, 20]}]},
            {"name": "Car", "position": )" +
                           carPos + R"(,
             "components": [{"type": "WayPath", "path": "/Track", "objectToMoveTowards": ")" +
                           startNode + R"(", "currentNodeIndex": )" + std::to_string(startIndex) +
                           R"(, "speed": 30, "turnSpeed": 30}]}]})";
        // ASSERT_TRUE leaves the function with a plain return, so this helper has to return void.
        ASSERT_TRUE(engine->loadSceneNow("Square"));
        car = SceneObject::find("Car")->getComponent<WayPath>();
    }
    // Runs frames and records every index the car takes.
    std::vector<int> visit(int frameCount) {
        // Seeding the list with the starting index makes the first entry the start node, even if
        // the car leaves it in the first frame. Only changes are appended, so two neighbouring
        // entries are never equal.
        std::vector<int> seen{car->currentNodeIndex};
        for (int i = 0; i < frameCount; ++i) {
            frames(1);
            if (car->currentNodeIndex != seen.back()) seen.push_back(car->currentNodeIndex);
        }
        return seen;
    }
    WayPath* car = nullptr;
};

TEST_F(WayPathScene, CircularTrackOfFourNodesCyclesThroughTheFirstThree) {
    loadSquare(true, 0);
    auto seen = visit(60 * 20);
    // Seven entries mean two full rounds of 0, 1, 2 and the start of a third. Without this minimum
    // a car that never moved would pass the loop below.
    ASSERT_GE(seen.size(), 7u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], int(i % 3)) << "step " << i;
}

TEST_F(WayPathScene, CircularTrackStartingOnTheLastNodeWrapsInTheFirstFrame) {
    // The car stands 20 units from N3, far outside the radius, so the wrap can only come from the
    // index being the last one.
    loadSquare(true, 3, "[0, 0, 40]");
    frames(1);
    EXPECT_EQ(car->currentNodeIndex, 0);
    EXPECT_EQ(car->objectToMoveTowards.get(), SceneObject::find("N0"));
}

TEST_F(WayPathScene, OpenTrackEndsOnTheLastNode) {
    loadSquare(false, 0);
    auto seen = visit(60 * 20);
    // Staying on node 3 adds nothing to the list, so the exact match also shows that the car
    // neither wraps nor runs past the end.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(car->objectToMoveTowards.get(), SceneObject::find("N3"));
}

TEST_F(WayPathScene, CarWithinTheRadiusOfItsStartNodeSwitchesInTheFirstFrame) {
    // N0 is at the origin, so the car starts 1.5 units from it, under the limit of 2.
    loadSquare(false, 0, "[0, 0, -1.5]");
    frames(1);
    EXPECT_EQ(car->currentNodeIndex, 1);
    EXPECT_EQ(car->objectToMoveTowards.get(), SceneObject::find("N1"));
}

TEST_F(WayPathScene, FastCarMovesExactlyOneUnitAFrameAndAStoppedCarOnlyTurns) {
    scenes["Two"] = R"({"objects": [
        {"name": "Track", "components": [{"type": "WayPoints"}], "children": [
            {"name": "Far", "position": [0, 0, 100]}, {"name": "Right", "position": [50, 0, 0]}]},
        {"name": "Fast", "components": [{"type": "WayPath", "path": "/Track", "objectToMoveTowards": "/Track/Far",
                                           "speed": 600, "turnSpeed": 5}]},
        {"name": "Still", "position": [0, 0, 0], "components": [{"type": "WayPath", "path": "/Track",
            "objectToMoveTowards": "/Track/Right", "currentNodeIndex": 1, "speed": 0, "turnSpeed": 5}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Two"));
    Transform& fast = SceneObject::find("Fast")->transform();
    Transform& still = SceneObject::find("Still")->transform();
    for (int i = 1; i <= 3; ++i) {
        frames(1);
        // Fast starts at z 0 facing Far, so its z equals the number of frames run as long as each
        // step is cut to one unit.
        EXPECT_NEAR(fast.position().z, float(i), 1e-4) << "frame " << i;
    }
    frames(1, 1.0f / 3);
    EXPECT_NEAR(fast.position().z, 4, 1e-4) << "a long frame moves 1 unit too";
    EXPECT_EQ(still.position(), Vec3(0, 0, 0));
    // Right lies at a yaw of 90°. In the 1/3 s frame 5 × 1/3 is above 1, which is enough for the
    // whole remaining turn.
    EXPECT_GT(eulerFromQuat(still.rotation()).y, 60) << "it keeps turning toward its target";
}

TEST_F(WayPathScene, NodesAreActiveDescendantsDepthFirst) {
    scenes["Nested"] = R"({"objects": [
        {"name": "Track", "components": [{"type": "WayPoints"}], "children": [
            {"name": "A", "children": [{"name": "A1"}, {"name": "A2", "active": false, "children": [{"name": "A2x"}]}]},
            {"name": "B", "active": false},
            {"name": "C", "children": [{"name": "C1"}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Nested"));
    frames(1);
    auto* wp = SceneObject::find("Track")->getComponent<WayPoints>();
    std::vector<std::string> names;
    for (auto& n : wp->nodes) names.push_back(n->name());
    // Parents come before their children and Track itself is not a node. A2x is left out although
    // it is not switched off itself, because its parent A2 is inactive.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "C", "C1"}));
    // Nodes activated later are not added.
    engine->activeScene().findPath("/Track/B")->setActive(true);
    // The extra frame gives a repeated collection the chance to show; with B included the count
    // would be 5.
    frames(1);
    EXPECT_EQ(wp->nodeCount(), 4);
}

TEST_F(WayPathScene, NewPathStopsTheCarUntilACustomStartNode) {
    loadSquare(true, 0);
    frames(30);
    // Taken before setNewPath, so the comparison after 60 frames covers the call itself as well as
    // the wait.
    Vec3 before = car->transform().position();
    SceneObject* track = SceneObject::find("Track");
    car->setNewPath(track->handleOf(track->getComponent<WayPoints>()));
    EXPECT_TRUE(logged("setting New Path forCar"));
    EXPECT_FALSE(car->follow);
    EXPECT_EQ(car->currentNodeIndex, 0);
    frames(60);
    EXPECT_EQ(car->transform().position(), before);

    auto n2 = SceneObject::find("N2")->handle();
    car->setCustomStartNode(n2);
    EXPECT_TRUE(logged("setting new path with custom node"));
    EXPECT_TRUE(logged("---->customNodeIndex:2"));
    EXPECT_TRUE(car->follow);
    // The index comes from the node handed over, N2, and replaces the 0 that setNewPath left.
    EXPECT_EQ(car->currentNodeIndex, 2);
    frames(1);
    EXPECT_NE(car->transform().position(), before);
}

TEST_F(WayPathScene, CustomStartNodeWithAnUnknownNameOnlyResumes) {
    loadSquare(true, 1);
    car->follow = false;
    auto stray = SceneObject::create("Nowhere").handle();
    size_t before = log.size();
    car->setCustomStartNode(stray);
    // Only lines logged after the recorded size are compared. The exact match proves that no
    // customNodeIndex line was written, so no index was chosen.
    EXPECT_EQ(std::vector<std::string>(log.begin() + long(before), log.end()),
              std::vector<std::string>{"setting new path with custom node"});
    EXPECT_TRUE(car->follow);
    EXPECT_EQ(car->currentNodeIndex, 1);
}

} // namespace
} // namespace ws::test
