// Navigation passengers on a small station: a walkable platform 20 x 12 with a kiosk in the
// middle, candidate destinations on it, and passengers with the real agent and animator.
#include "engine/anim/animator.h"
#include "engine/nav/nav_components.h"
#include "game/game_types.h"
#include "game/stations/walking_passengers.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ws::test {
namespace {

// The passenger text is spliced in straight after the Exit object, so it must be empty or begin
// with a comma, as the strings from walker() do. D2 is inactive from the start, which gives the
// tests a candidate that exists but must not be chosen.
std::string stationScene(const std::string& passengers) {
    return R"({"objects": [
        {"name": "Platform", "position": [0, -0.5, 0], "components": [{"type": "NavMeshSurface", "size": [20, 1, 12]}]},
        {"name": "Kiosk", "position": [0, 0.5, 0], "components": [{"type": "NavMeshObstacle", "size": [2, 1, 6]}]},
        {"name": "Doors", "children": [
          {"name": "D0", "position": [6, 0, 3]},
          {"name": "D1", "position": [6, 0, -3]},
          {"name": "D2", "position": [-6, 0, 3], "active": false}]},
        {"name": "Exit", "position": [-8, 0, 0]})" +
           passengers + "]}";
}

// Returns one scene object with a leading comma, so several walkers can be joined with + and
// passed to load() as one string. The fields text is raw JSON that follows the type name directly,
// so it needs its own leading comma too, as in ', "Destination": "/Exit"'. Passing false for agent
// or animator leaves that component out.
std::string walker(const std::string& name, const std::string& type, const std::string& fields,
                   const std::string& pos = "[-6, 0, 0]", bool agent = true, bool animator = true) {
    std::string comps = R"({"type": ")" + type + "\"" + fields + "}";
    if (agent) comps += R"(, {"type": "NavMeshAgent", "speed": 3.5})";
    if (animator) comps += R"(, {"type": "Animator", "controller": "Passenger"})";
    return R"(, {"name": ")" + name + R"(", "position": )" + pos + R"(, "components": [)" + comps + "]}";
}

class WalkingPassengers : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // The scenes name components such as Agentcontroller by text, so the types are registered
        // before the first load.
        registerGameTypes();
    }
    // Replaces scene S and starts it. The log is cleared before loading so that count() sees only
    // this scene's lines, and one frame runs so that the passengers have started when the test
    // looks at them. A failed ASSERT here leaves only this helper, not the calling test.
    void load(const std::string& passengers) {
        scenes["S"] = stationScene(passengers);
        log.clear();
        ASSERT_TRUE(engine->loadSceneNow("S"));
        frames(1);
    }
    // The helpers look objects up by path on each call, so no pointer is carried over from an
    // earlier load(). The path must exist, and the object must have the component asked for,
    // because the results are used without a null check.
    SceneObject* at(const std::string& p) { return engine->activeScene().findPath(p); }
    NavMeshAgent* agent(const std::string& p) { return at(p)->getComponent<NavMeshAgent>(); }
    float forward(const std::string& p) { return at(p)->getComponent<Animator>()->getFloat("Forward"); }
    Vec3 pos(const std::string& p) { return at(p)->transform().position(); }
    // Distance on the ground plane only: a difference in height between a passenger and its target
    // does not count.
    static float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
    int count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
};

TEST_F(WalkingPassengers, TheLastActiveCandidateIsTheDestination) {
    struct Case {
        const char* what;
        const char* destinations;
        const char* sceneValue;
        const char* expected; // the object walked to
    };
    // D2 is the inactive door. In the second row it comes last in the list and is passed over, so
    // D0 wins. In the third row it is the only candidate, so the value already in the scene stays.
    const Case cases[] = {
        {"two active: the later one", R"(["/Doors/D0", "/Doors/D1"])", "null", "/Doors/D1"},
        {"the later one inactive: the earlier", R"(["/Doors/D0", "/Doors/D2"])", "null", "/Doors/D0"},
        {"none active: the scene value", R"(["/Doors/D2"])", "\"/Exit\"", "/Exit"},
        {"an active candidate beats the scene value", R"(["/Doors/D1"])", "\"/Exit\"", "/Doors/D1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(walker("P", "Agentcontroller",
                    std::string(", \"Destination\": ") + c.destinations +
                        ", \"Current_Destination\": " + c.sceneValue));
        auto* pc = at("/P")->getComponent<Agentcontroller>();
        EXPECT_EQ(pc->Current_Destination.get(), at(c.expected));
        EXPECT_EQ(pc->Agent_.get(), agent("/P"));
        EXPECT_EQ(pc->Anim.get(), at("/P")->getComponent<Animator>());
        // The scene gives the agent 3.5, so reading 0.6 here shows that the controller replaced it
        // at start.
        EXPECT_FLOAT_EQ(agent("/P")->speed, 0.6f);
        EXPECT_FLOAT_EQ(forward("/P"), 0.5f);
        EXPECT_LT(flat(agent("/P")->destination(), pos(c.expected)), 0.3f);
    }
}

TEST_F(WalkingPassengers, APassengerWalksAroundTheKioskAtWalkingSpeed) {
    load(walker("P", "Agentcontroller", R"(, "Destination": ["/Doors/D0"])", "[-6, 0, 3]"));
    Vec3 start = pos("/P");
    // Two seconds at 0.6 cover 1.2 units at most, just under the upper bound. The lower bound of
    // 0.8 leaves room for a slow start, while the agent's own 3.5 would give about 7.
    advance(2.0);
    float walked = flat(pos("/P"), start);
    EXPECT_GT(walked, 0.8f);
    EXPECT_LT(walked, 1.3f) << "0.6 units per second, not the agent's own 3.5";
    // The door is 12 units away in a straight line. 42 seconds at 0.6 allow about 25, enough for
    // the way round the kiosk.
    advance(40.0);
    EXPECT_LT(flat(pos("/P"), pos("/Doors/D0")), 0.5f);
    EXPECT_FLOAT_EQ(forward("/P"), 0.5f) << "still in its walk after arriving, until Idle";
}

// Idle and Run are not opposites: Idle sets the animation value to 0 and leaves the agent moving,
// while Run sets the value back and also reads the destination's position again.
TEST_F(WalkingPassengers, IdleStopsTheWalkAnimationOnlyAndRunTakesTheDestinationAgain) {
    load(walker("P", "Agentcontroller", R"(, "Destination": ["/Doors/D0"])", "[-6, 0, 3]"));
    advance(1.0);
    at("/P")->sendMessage("Idle");
    EXPECT_FLOAT_EQ(forward("/P"), 0.0f);
    Vec3 before = pos("/P");
    // One more second is worth about 0.6 units, so more than 0.3 can only come from an agent that
    // is still walking.
    advance(1.0);
    EXPECT_GT(flat(pos("/P"), before), 0.3f) << "the agent keeps walking";

    // The destination moves: the walk still heads for where it was, until Run.
    at("/Doors/D0")->transform().setPosition(Vec3(6, 0, -4));
    // These frames would give a controller that follows its target the chance to show it. The old
    // and new spots are 7 units apart, so the 0.3 tolerance cannot confuse them.
    advance(0.5);
    EXPECT_LT(flat(agent("/P")->destination(), Vec3(6, 0, 3)), 0.3f);
    // No frame runs between the message and the checks, so Run must take effect at once.
    at("/P")->sendMessage("Run");
    EXPECT_FLOAT_EQ(forward("/P"), 0.5f);
    EXPECT_LT(flat(agent("/P")->destination(), Vec3(6, 0, -4)), 0.3f);
}

TEST_F(WalkingPassengers, ADropPassengerWalksToItsOneDestination) {
    // Here Destination is a single path, not a list as for Agentcontroller.
    load(walker("P", "Agentcontroller_Drop", R"(, "Destination": "/Exit")", "[6, 0, 0]"));
    EXPECT_FLOAT_EQ(agent("/P")->speed, 0.6f);
    EXPECT_FLOAT_EQ(forward("/P"), 0.5f);
    // From x = 6 to x = -8 is 14 units. 30 seconds at 0.6 give 18, which leaves about 4 for the
    // detour round the kiosk in between.
    advance(30.0);
    EXPECT_LT(flat(pos("/P"), pos("/Exit")), 0.5f);
    at("/P")->sendMessage("Idle");
    EXPECT_FLOAT_EQ(forward("/P"), 0.0f);
    at("/Exit")->transform().setPosition(Vec3(-8, 0, 4));
    at("/P")->sendMessage("Run");
    EXPECT_LT(flat(agent("/P")->destination(), Vec3(-8, 0, 4)), 0.3f);
}

TEST_F(WalkingPassengers, AStandingPassengerHoldsItsPose) {
    for (float value : {0.0f, 0.5f}) {
        // The last argument leaves out the agent. Both values are written by to_string with six
        // decimals, which is exact for 0 and 0.5, so the comparison tests the controller and not
        // the rounding.
        load(walker("P", "passengerController", ", \"Animater_Float\": " + std::to_string(value), "[0, 0, 5]",
                    false));
        EXPECT_FLOAT_EQ(forward("/P"), value);
        Vec3 before = pos("/P");
        advance(2.0);
        // Compared exactly, without a tolerance: even a tiny drift fails.
        EXPECT_EQ(pos("/P"), before) << "it does not walk by itself";
    }
}

TEST_F(WalkingPassengers, MissingPartsAreReported) {
    // Four passengers share one scene, each lacking something else: A has only an inactive
    // candidate, B no agent, C no animator, and D neither of the two. Each message must appear
    // exactly once.
    load(walker("A", "Agentcontroller", R"(, "Destination": ["/Doors/D2"])") +
         walker("B", "Agentcontroller_Drop", R"(, "Destination": "/Exit")", "[-6, 0, 2]", false, true) +
         walker("C", "Agentcontroller_Drop", R"(, "Destination": "/Exit")", "[-6, 0, -2]", true, false) +
         walker("D", "passengerController", "", "[0, 0, 5]", false, false));
    EXPECT_EQ(count("passenger /A has no destination to walk to"), 1);
    // A missing destination or agent does not hold back the animation: A and B still get their
    // walking value.
    EXPECT_FLOAT_EQ(forward("/A"), 0.5f);
    EXPECT_EQ(count("passenger /B has no navigation agent"), 1);
    EXPECT_FLOAT_EQ(forward("/B"), 0.5f);
    EXPECT_EQ(count("passenger /C has no animator for \"Forward\""), 1);
    EXPECT_FLOAT_EQ(agent("/C")->speed, 0.6f) << "walks without its animation";
    EXPECT_EQ(count("passenger /D has no animator for \"Forward\""), 1);
}

} // namespace
} // namespace ws::test
