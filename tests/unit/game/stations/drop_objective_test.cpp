// Station stops on small scenes: a HUD, the objective strip, a route for the passengers, seven
// candidate next stations and one drop group that the test activates as the station chain would.
// The passengers carry the real path mover and clip animation.
#include "engine/anim/animation.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/game_types.h"
#include "game/stations/station_names.h"
#include "sdk/pathmover/path_mover.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ws::test {
namespace {

// Runs station stops on generated scenes and checks each effect at its time after arrival. A
// StopSpec describes the variant, stopScene turns it into JSON, and StationStop::load stores the
// level and loads the scene with the group still inactive. arrive then starts the stop, and
// advance steps past its marks: strip text at 4 seconds, passengers removed at 5, result scene at
// 10. The level is read from the preferences, so it has to be stored before the group starts.
struct StopSpec {
    // The stop acts only in a group with exactly this name; with "Drop2" passengers and HUD are
    // left alone.
    std::string group = "Drop";
    std::string component = "DropObjective";
    bool nexttarget = true; // all seven next stations set
    int passengers = 2;
    std::string extraPassenger; // one more child, as written
    // Replaces the default list when it is not empty. It has no effect when nexttarget is false or
    // the component is not DropObjective.
    std::string nextOverride;   // the nexttarget list, as written
};

// The mover starts disabled and the clip does not play by itself, so a walking passenger proves
// that the stop set it going. The index is also the x position, which keeps passengers apart.
std::string passenger(int i) {
    return R"({"name": "P)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) + R"(, 0, 0],
        "components": [
          {"type": "PathMover", "enabled": false, "pathContainer": "/Route", "speed": 1},
          {"type": "Animation", "clips": ["Move_Walk225"], "playAutomatically": false}]})";
}

std::string stopScene(const StopSpec& s) {
    std::string next =
        "[\"/Next/L4\", \"/Next/L5\", \"/Next/L6\", \"/Next/L7\", \"/Next/L8\", \"/Next/L9\", \"/Next/L10\"]";
    if (!s.nextOverride.empty()) next = s.nextOverride;
    std::string comp = R"({"type": ")" + s.component + R"(", "MainCanvas": "/HUD")";
    // The list is left out altogether when nexttarget is false, which differs from the written but
    // empty list that nextOverride can give.
    if (s.component == "DropObjective" && s.nexttarget) comp += R"(, "nexttarget": )" + next;
    comp += "}";
    std::string kids;
    for (int i = 0; i < s.passengers; ++i) kids += (i ? ", " : "") + passenger(i);
    // The comma depends on whether a passenger was written before, so that an extra child alone
    // still gives valid JSON.
    if (!s.extraPassenger.empty()) kids += (kids.empty() ? "" : ", ") + s.extraPassenger;
    return R"({"objects": [
        {"name": "HUD"},
        {"name": "ObjectiveStrip", "components": [{"type": "Animation", "clip": "ObjectiveStripIn", "playAutomatically": false}],
         "children": [{"name": "Line", "components": [{"type": "Text", "text": ""}]}]},
        {"name": "Route", "children": [{"name": "W0", "position": [0, 0, 20]}, {"name": "W1", "position": [20, 0, 20]}]},
        {"name": "Next", "children": [
          {"name": "L4", "active": false}, {"name": "L5", "active": false}, {"name": "L6", "active": false},
          {"name": "L7", "active": false}, {"name": "L8", "active": false}, {"name": "L9", "active": false},
          {"name": "L10", "active": false}]},
        {"name": ")" +
           s.group + R"(", "active": false, "components": [)" + comp + R"(], "children": [)" + kids + "]}]}";
}

class StationStop : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        setPrefs(nullptr);
        // Stands in for the result screen: says when it starts.
        scenes["LevelEnd"] = R"({"objects": [{"name": "Result", "components": [
            {"type": "DebugProbe", "label": "result", "logLifecycle": true}]}]})";
        Time::timeScale = 1;
    }
    void TearDown() override {
        setPrefs(nullptr);
        Time::timeScale = 1;
        EngineFixture::TearDown();
    }
    void load(const StopSpec& s, int level) {
        scenes["Stop"] = stopScene(s);
        // Stored before the scene loads, so the stop already finds the level when arrive starts
        // it.
        prefs().setInt("Level", level);
        ASSERT_TRUE(engine->loadSceneNow("Stop"));
        frames(2);
        // Looked up anew after each load, because the pointer from the previous scene does not
        // outlive that scene.
        group = engine->activeScene().findPath("/" + s.group);
        ASSERT_NE(group, nullptr);
    }
    // Activates the group as a station marker would, and runs the frame in which it starts.
    void arrive() {
        group->setActive(true);
        frames(1);
    }
    SceneObject* at(const std::string& path) { return engine->activeScene().findPath(path); }
    bool active(const std::string& path) {
        SceneObject* o = at(path);
        // A missing object reads as inactive. After the change to LevelEnd, false therefore says
        // nothing about the old scene's objects.
        return o && o->activeSelf();
    }
    std::string stripText() {
        SceneObject* o = at("/ObjectiveStrip/Line");
        // The marker text keeps a missing strip apart from one that is there but still empty.
        return o ? o->getComponent<Text>()->text : "<gone>";
    }
    int count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
    // Names come in child order, so a test can compare the whole list and also catches a station
    // opened by mistake.
    std::vector<std::string> activeNext() {
        std::vector<std::string> out;
        if (SceneObject* n = at("/Next"))
            for (auto& c : n->children())
                if (c->activeSelf()) out.push_back(c->name());
        return out;
    }

    SceneObject* group = nullptr;
};

TEST_F(StationStop, DropObjectiveTakesItsBranchByLevel) {
    struct Case {
        int level;
        std::vector<std::string> next; // stations active right after the stop starts
        bool endsLevel;
    };
    // Levels 2 and 3 end the level and 4 to 10 open a station. Level 1, and 0 and 11 just outside
    // the range, only let the passengers leave.
    const Case cases[] = {
        {1, {}, false},     {2, {}, true},        {3, {}, true},  {4, {"L4"}, false},
        {5, {"L5"}, false}, {10, {"L10"}, false}, {0, {}, false}, {11, {}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        log.clear();
        load(StopSpec{}, c.level);
        arrive();
        // At once: the HUD is gone, every passenger walks, and levels 4..10 open their next station.
        EXPECT_FALSE(active("/HUD"));
        for (auto* p : {"/Drop/P0", "/Drop/P1"}) {
            EXPECT_TRUE(at(p)->getComponent<PathMover>()->enabled()) << p;
            EXPECT_TRUE(at(p)->getComponent<Animation>()->isPlaying(stations::WalkClip)) << p;
        }
        EXPECT_EQ(activeNext(), c.next);

        // The clock is moved in uneven steps so that each check falls 0.1 seconds before or after
        // a mark: 3.9 and 4.1, 5.1, then 9.9 and 10.1.
        advance(3.9);
        EXPECT_EQ(stripText(), "");
        advance(0.2); // 4.1 s
        EXPECT_EQ(stripText(), c.endsLevel ? stations::MissionCompleted : "");
        EXPECT_EQ(at("/ObjectiveStrip")->getComponent<Animation>()->isPlaying("ObjectiveStripIn"), c.endsLevel);
        EXPECT_TRUE(active("/Drop/P0"));
        advance(1.0); // 5.1 s
        EXPECT_FALSE(active("/Drop/P0"));
        EXPECT_FALSE(active("/Drop/P1"));
        advance(4.8); // 9.9 s
        EXPECT_EQ(engine->activeSceneName(), "Stop");
        advance(0.2); // 10.1 s
        EXPECT_EQ(engine->activeSceneName(), c.endsLevel ? "LevelEnd" : "Stop");
        // The probe in LevelEnd logs this when it starts, so the count shows that the result scene
        // really ran, and ran once.
        EXPECT_EQ(count("result start"), c.endsLevel ? 1 : 0);
        // "Nothing" is the line for a stop without next stations and "Completed" the one of
        // IsLastDrop; neither belongs to this setup.
        EXPECT_EQ(count("Nothing"), 0);
        EXPECT_EQ(count("Completed"), 0);
    }
}

TEST_F(StationStop, PassengersWalkTheirPathsThenArePausedAndVanish) {
    load(StopSpec{}, 1);
    Vec3 start = at("/Drop/P0")->transform().position();
    arrive();
    advance(2.0);
    Vec3 walked = at("/Drop/P0")->transform().position();
    // P0 starts at the origin and the first waypoint lies 20 units along z, so two seconds at
    // speed 1 bring it to about 2. The bound of 1.5 leaves room for the starting frame.
    EXPECT_GT(walked.z, start.z + 1.5f) << "heading for the first waypoint at 1 unit per second";
    advance(3.1);
    EXPECT_TRUE(at("/Drop/P0")->getComponent<PathMover>()->isPaused());
    EXPECT_FALSE(active("/Drop/P0"));
}

TEST_F(StationStop, WithoutNextTargetsTheStopLogsNothingAndDoesNotEndTheLevel) {
    StopSpec s;
    s.nexttarget = false;
    // With a list, level 3 would end the level and level 5 would open L5. Without one both
    // branches are skipped, yet the passengers still walk off and vanish.
    for (int level : {3, 5}) {
        SCOPED_TRACE("level " + std::to_string(level));
        log.clear();
        load(s, level);
        arrive();
        EXPECT_EQ(count("Nothing"), 1);
        EXPECT_FALSE(active("/HUD"));
        advance(5.1);
        EXPECT_FALSE(active("/Drop/P0"));
        EXPECT_FALSE(active("/Drop/P1"));
        // 11.1 seconds in all, past the time at which a level end would have loaded the result.
        advance(6.0);
        EXPECT_EQ(stripText(), "");
        EXPECT_EQ(engine->activeSceneName(), "Stop");
        EXPECT_TRUE(activeNext().empty());
    }
    // An empty list is the same as none.
    s.nexttarget = true;
    s.nextOverride = "[]";
    log.clear();
    load(s, 3);
    arrive();
    EXPECT_EQ(count("Nothing"), 1);
}

TEST_F(StationStop, AGroupNotNamedDropIsLeftAlone) {
    for (const char* component : {"DropObjective", "IsLastDrop"}) {
        SCOPED_TRACE(component);
        log.clear();
        StopSpec s;
        s.group = "Drop2";
        s.component = component;
        s.nexttarget = false;
        load(s, 3);
        arrive();
        EXPECT_TRUE(active("/HUD"));
        // Neither component touches the passengers here: no mover enabled, no clip playing, and
        // nobody removed even after 11 seconds.
        EXPECT_FALSE(at("/Drop2/P0")->getComponent<PathMover>()->enabled());
        EXPECT_FALSE(at("/Drop2/P0")->getComponent<Animation>()->isPlaying());
        advance(11);
        EXPECT_TRUE(active("/Drop2/P0"));
        EXPECT_EQ(engine->activeSceneName(), "Stop");
        EXPECT_EQ(count("Nothing"), 0);
        // The last drop still says it started.
        EXPECT_EQ(count("Completed"), std::string(component) == "IsLastDrop" ? 1 : 0);
    }
}

TEST_F(StationStop, AGroupWithoutPassengers) {
    StopSpec s;
    s.passengers = 0;
    // DropObjective still takes its level branch; nothing hides the HUD in level 5.
    load(s, 5);
    arrive();
    EXPECT_EQ(activeNext(), std::vector<std::string>{"L5"});
    EXPECT_TRUE(active("/HUD"));
    load(s, 3);
    arrive();
    EXPECT_FALSE(active("/HUD"));
    advance(10.1);
    EXPECT_EQ(engine->activeSceneName(), "LevelEnd");

    // A last drop without passengers only says it started: the level does not end there.
    s.component = "IsLastDrop";
    log.clear();
    load(s, 1);
    // Taken before arrive, so an unchanged count afterwards proves that no delayed step was
    // queued.
    size_t routinesBefore = engine->routineCount();
    arrive();
    EXPECT_EQ(count("Completed"), 1);
    EXPECT_EQ(engine->routineCount(), routinesBefore);
    EXPECT_TRUE(active("/HUD"));
    advance(11);
    EXPECT_EQ(engine->activeSceneName(), "Stop");
    EXPECT_EQ(stripText(), "");
}

TEST_F(StationStop, LastDropWithThreePassengersRunsEachRoutineThreeTimesAndLoadsTheResultOnce) {
    StopSpec s;
    s.component = "IsLastDrop";
    s.passengers = 3;
    load(s, 7);
    size_t routinesBefore = engine->routineCount();
    arrive();
    EXPECT_EQ(count("Completed"), 1);
    // Three routines for each of three passengers: strip text, removal and result load. At 5.1
    // seconds the first two kinds are done, which leaves the three loads counted below.
    EXPECT_EQ(engine->routineCount(), routinesBefore + 9);
    EXPECT_FALSE(active("/HUD"));
    for (auto* p : {"/Drop/P0", "/Drop/P1", "/Drop/P2"})
        EXPECT_TRUE(at(p)->getComponent<Animation>()->isPlaying(stations::WalkClip)) << p;
    advance(4.1);
    EXPECT_EQ(stripText(), stations::MissionCompleted);
    advance(1.0);
    for (auto* p : {"/Drop/P0", "/Drop/P1", "/Drop/P2"}) EXPECT_FALSE(active(p)) << p;
    EXPECT_EQ(engine->routineCount(), routinesBefore + 3) << "the three result loads are still waiting";
    advance(5.0);
    EXPECT_EQ(engine->activeSceneName(), "LevelEnd");
    // A further second gives a repeated load the chance to show. Three routines ask for the
    // result, but it may start only once.
    advance(1.0);
    EXPECT_EQ(count("result start"), 1);
}

TEST_F(StationStop, PausingThreeSecondsIntoAStopDelaysTheRemoval) {
    load(StopSpec{}, 1);
    arrive();
    advance(3.0);
    Time::timeScale = 0;
    // Twenty seconds at scale 0 add nothing: 3.0 + 1.9 gives 4.9 seconds of game time, just before
    // the removal, and 0.2 more passes it.
    advance(20.0);
    EXPECT_TRUE(active("/Drop/P0"));
    Time::timeScale = 1;
    advance(1.9);
    EXPECT_TRUE(active("/Drop/P0"));
    advance(0.2);
    EXPECT_FALSE(active("/Drop/P0"));
}

TEST_F(StationStop, TheStopActsOnceAndDiesWithItsGroup) {
    load(StopSpec{}, 2);
    arrive();
    advance(1.0);
    // The group switched off ends its routines; switched on again it does not repeat the stop.
    group->setActive(false);
    frames(1);
    group->setActive(true);
    // Longer than the whole stop, so a restarted one would have removed the passengers and loaded
    // the result.
    advance(12.0);
    EXPECT_TRUE(active("/Drop/P0")) << "the removal died with the first activation";
    EXPECT_EQ(stripText(), "");
    EXPECT_EQ(engine->activeSceneName(), "Stop");
}

TEST_F(StationStop, SceneFaultsAreReportedAndTheStopGoesOn) {
    StopSpec s;
    // This child has neither mover nor animation, so it draws two separate reports. It is still
    // removed with the others at 5 seconds.
    s.extraPassenger = R"({"name": "Bare", "position": [5, 0, 0]})";
    s.nextOverride = R"(["/Next/L4", null, "/Next/L6"])"; // level 5's element is empty, 7..10 missing
    // Two ways to have no station: level 5 reads element 1, which is null, and level 8 would read
    // element 4 of a list of three. Both give the same report.
    for (int level : {5, 8}) {
        SCOPED_TRACE("level " + std::to_string(level));
        log.clear();
        load(s, level);
        arrive();
        EXPECT_EQ(count("passenger /Drop/Bare has no path mover; it stays where it is"), 1);
        EXPECT_EQ(count("passenger /Drop/Bare has no animation; it cannot play \"Move_Walk225\""), 1);
        EXPECT_TRUE(at("/Drop/P1")->getComponent<PathMover>()->enabled())
            << "the passenger after the fault walks";
        EXPECT_EQ(count("/Drop: nexttarget has no station for level " + std::to_string(level) +
                        "; the HUD comes back"),
                  1);
        // The chain ends here for this level, so the player gets the HUD (and its pause button) back.
        EXPECT_TRUE(active("/HUD"));
        EXPECT_TRUE(activeNext().empty());
        advance(5.1);
        EXPECT_FALSE(active("/Drop/Bare"));
        EXPECT_FALSE(active("/Drop/P0"));
    }
}

TEST_F(StationStop, AMissingObjectiveStripIsReported) {
    StopSpec s;
    load(s, 2);
    // Switched off, not removed: the lookup by name takes only active objects. The expected line
    // repeats the text with its leading blanks.
    at("/ObjectiveStrip")->setActive(false);
    arrive();
    advance(4.1);
    EXPECT_EQ(count("no active object named \"ObjectiveStrip\" to show \"            Mission Completed\""), 1);
    // The missing strip costs only the text; at 10.1 seconds the result scene is loaded all the
    // same.
    advance(6.0);
    EXPECT_EQ(engine->activeSceneName(), "LevelEnd");
}

} // namespace
} // namespace ws::test
