// Stops in the level sources: their errors name the source entry, the expanded levels never leave
// the player without the HUD, and the expanded stops work in the engine.
#include "engine/nav/nav_components.h"
#include "engine/prefs/preference_store.h"
#include "game/game_types.h"
#include "sdk/pathmover/path_mover.h"
#include "tests/unit/support/engine_fixture.h"
#include "tools/content/level_builder.h"
#include "tools/content/stops.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ws::test {
namespace {

using OJson = nlohmann::ordered_json;
const std::string kAssets = WS_DEFAULT_ASSET_DIR;

// One level of two stations on a straight track, the first with the given stop.
content::BuildInput oneStop(const std::string& stopJson, const std::string& firstStation = "") {
    // The other arguments shape only the first station: firstStation, when given, replaces the
    // whole object and stopJson is then ignored. Station B at 300 gives A a next station to hand
    // on to.
    content::BuildInput in;
    in.levelsDir = "lv";
    in.world = nlohmann::json::parse(R"({"track": {"spacing": 4, "points": [[0, 0], [0, 200], [0, 400]]}})");
    std::string first = firstStation.empty()
                            ? R"({"name": "A", "at": 100, "platform": "right", "stop": )" + stopJson + "}"
                            : firstStation;
    in.levels.push_back(nlohmann::json::parse(R"({"stations": [)" + first + R"(, {"name": "B", "at": 300}]})"));
    // Nine plain levels fill the input up to ten. The entry at index i is level i + 1, so the
    // station under test sits in level 1 until a test swaps it elsewhere.
    for (int i = 1; i < 10; ++i)
        in.levels.push_back(nlohmann::json::parse(R"({"stations": [{"name": "S", "at": 50}]})"));
    return in;
}

// A level's objective set in the built scene, and the names of what it holds.
const OJson* levelSet(const content::BuildOutput& out, int level) {
    // Only the first output file is searched, and the level's set is taken by position, so level 5
    // is child 4. The pointer leads into out, which must outlive it.
    for (auto& o : out.files[0].second["objects"])
        if (o["name"] == "Objectives") return &o["children"][size_t(level - 1)];
    return nullptr;
}
// Keeps the order of the children, so comparing the result with a list checks the order as well as
// the names. The tests below then index children by that order.
std::vector<std::string> childNames(const OJson& o) {
    std::vector<std::string> names;
    for (auto& c : o["children"]) names.push_back(c["name"]);
    return names;
}

// Each case breaks one rule in an otherwise valid station and compares the whole message, so a
// change to the path prefix or the wording shows up here too.
TEST(StopSources, ErrorsNameTheStation) {
    struct Case {
        const char* stop;
        const char* error;
    };
    // All cases run in level 1, which matters for the last one: the same stop is accepted once it
    // is moved to level 5, as a later test shows.
    const Case cases[] = {
        {R"({})", "lv/level01.json: stations[0]: stop: a stop needs a \"drop\" or a \"boarding\""},
        {R"({"drop": "Drop"})",
         "lv/level01.json: stations[0]: stop: \"drop\" is \"DropObjective\" or \"IsLastDrop\""},
        {R"({"boarding": "board"})",
         "lv/level01.json: stations[0]: stop: \"boarding\" is \"pick\" or \"dropoff\""},
        {R"({"boarding": "pick", "boarders": 7})",
         "lv/level01.json: stations[0]: stop: \"boarders\" is 0 to 6"},
        {R"({"drop": "IsLastDrop", "passengers": 2.5})",
         "lv/level01.json: stations[0]: stop: \"passengers\" is a whole number"},
        {R"({"drop": "IsLastDrop", "nexttarget": ["B"]})",
         "lv/level01.json: stations[0]: stop: \"nexttarget\" belongs to a \"DropObjective\" drop"},
        {R"({"drop": "DropObjective", "nexttarget": ["Nowhere"]})",
         "lv/level01.json: stations[0]: stop: \"nexttarget\" names no object of this level: \"Nowhere\""},
        {R"({"drop": "DropObjective", "nexttarget": []})",
         "lv/level01.json: stations[0]: stop: \"nexttarget\" lists one or more names"},
        {R"({"boarding": "pick", "camera": 1})", "lv/level01.json: stations[0]: stop: unknown key \"camera\""},
        {R"({"drop": "DropObjective", "nexttarget": "B", "boarding": "pick"})",
         "lv/level01.json: stations[0]: stop: a single \"nexttarget\" serves levels 4 to 10: list the "
         "elements"},
    };
    for (auto& c : cases) {
        // Both are fresh for each case, so a message left by one build cannot pass for the next
        // one's.
        content::BuildOutput out;
        std::string error;
        EXPECT_FALSE(content::buildGamePlay(oneStop(c.stop), out, error)) << c.stop;
        EXPECT_EQ(error, c.error) << c.stop;
    }
    content::BuildOutput out;
    std::string error;
    // The station is passed whole because the default one has its platform fixed to "right". The
    // expected message has no "stop:" part, since the fault lies in the station and not in its
    // stop.
    EXPECT_FALSE(content::buildGamePlay(
        oneStop("", R"({"name": "A", "at": 100, "platform": "none", "stop": {"boarding": "pick"}})"), out,
        error));
    EXPECT_EQ(error, "lv/level01.json: stations[0]: a stop needs a platform");
}

TEST(StopSources, TheStopHoldsTheNextMarkerAndTheMarkerHandsOnToTheStop) {
    content::BuildOutput out;
    std::string error;
    // A fatal check, because the lines below index straight into the built scene.
    ASSERT_TRUE(content::buildGamePlay(
        oneStop(R"({"drop": "DropObjective", "boarding": "pick", "boarders": 2})"), out, error))
        << error;
    const OJson* set = levelSet(out, 1);
    ASSERT_TRUE(set);
    // B is missing from the set's own children although its platform is there: its marker sits
    // under StopA instead, which the end of the test checks. The list also fixes the indices used
    // next, A at 0 and StopA at 3.
    EXPECT_EQ(childNames(*set), (std::vector<std::string>{"A", "PlatformA", "PlatformB", "StopA"}));
    const OJson& a = (*set)["children"][0];
    EXPECT_EQ(a["overrides"]["."]["LevelObjectives"]["NextTarget"], "/Objectives/Level1/StopA");
    EXPECT_EQ(a["children"].size(), 2u) << "the two boarders wait at the marker";
    const OJson& stop = (*set)["children"][3];
    // The stop starts switched off, and the marker A names it as NextTarget. B inside it carries
    // no "active" key of its own, so it depends on the stop's state alone.
    EXPECT_EQ(stop["active"], false);
    ASSERT_EQ(stop["children"].size(), 2u);
    EXPECT_EQ(stop["children"][1]["name"], "B");
    EXPECT_FALSE(stop["children"][1].contains("active")) << "B shows with its stop";
}

TEST(StopSources, InALaterLevelTheDropGroupCanHandOnToTheNextMarkerItself) {
    // Level 5: the drop group's element for level 5 (index 1) is the next marker, which then waits
    // in the set instead of showing with the stop.
    content::BuildInput in = oneStop(R"({"drop": "DropObjective", "nexttarget": "B", "boarding": "pick"})");
    // Moves the level under test from index 0 to index 4, making it level 5, and leaves a plain
    // level as level 1. The count stays at ten.
    std::swap(in.levels[0], in.levels[4]);
    content::BuildOutput out;
    std::string error;
    ASSERT_TRUE(content::buildGamePlay(in, out, error)) << error;
    const OJson* set = levelSet(out, 5);
    ASSERT_TRUE(set);
    // Compared with the level 1 case, B now stands in the set before its platform, which moves
    // StopA from index 3 to index 4.
    EXPECT_EQ(childNames(*set), (std::vector<std::string>{"A", "PlatformA", "B", "PlatformB", "StopA"}));
    EXPECT_EQ((*set)["children"][2]["active"], false);
    const OJson& stop = (*set)["children"][4];
    ASSERT_EQ(stop["children"].size(), 1u) << "the stop holds no marker";
    // The part is looked up by name, so the test does not rely on the order of the parts within
    // the stop's first child.
    const OJson* drop = nullptr;
    for (auto& part : stop["children"][0]["children"])
        if (part["name"] == "Drop") drop = &part;
    ASSERT_TRUE(drop);
    // The single name from the source has become a list padded with null, so that B's path lands
    // at index 1, the element for level 5.
    EXPECT_EQ((*drop)["components"][0]["nexttarget"], OJson::parse(R"([null, "/Objectives/Level5/B"])"));
}

TEST(StopSources, ADropGroupMustHandOnToTheStationsNext) {
    // A station added between A and B: A's drop group still names B, which would skip the new one.
    content::BuildInput in = oneStop(R"({"drop": "DropObjective", "nexttarget": "B", "boarding": "pick"})");
    // Inserting at begin() + 1 gives the order A at 100, New at 200, B at 300. It must come before
    // the swap, while the level is still at index 0.
    in.levels[0]["stations"].insert(in.levels[0]["stations"].begin() + 1,
                                    nlohmann::json::parse(R"({"name": "New", "at": 200})"));
    std::swap(in.levels[0], in.levels[4]);
    content::BuildOutput out;
    std::string error;
    EXPECT_FALSE(content::buildGamePlay(in, out, error));
    EXPECT_EQ(error, "lv/level05.json: stations[0]: the drop group hands on to \"B\" but the station's next is "
                     "\"New\": the chain would skip or double a station");
}

// The expanded gameplay scene.
OJson builtScene() {
    content::BuildInput in;
    std::string error;
    // A fatal ASSERT cannot be used in a function that returns a value, so failures here are
    // recorded with EXPECT and the error text is streamed along.
    EXPECT_TRUE(content::readSources(kAssets + "/levels", in, error)) << error;
    content::BuildOutput out;
    EXPECT_TRUE(content::buildGamePlay(in, out, error)) << error;
    return out.files[0].second;
}

// Gives the first component of the type, or null if there is none or the object has no component
// list. The pointer leads into o, so the scene must stay alive while it is used.
const OJson* componentOf(const OJson& o, const std::string& type) {
    if (o.contains("components"))
        for (auto& c : o["components"])
            if (c["type"] == type) return &c;
    return nullptr;
}

// Walks the stops of the real level sources, gathers from the parts of each whether it hides the
// HUD, brings it back or ends the level, and then judges the stop as a whole. One part may hide
// the HUD and another make up for it.
TEST(StopContent, AStopThatHidesTheHudBringsItBackOrEndsTheLevel) {
    OJson scene = builtScene();
    const OJson* sets = nullptr;
    for (auto& o : scene["objects"])
        if (o["name"] == "Objectives") sets = &o;
    ASSERT_TRUE(sets);
    int stops = 0, drops = 0, picks = 0, dropOffs = 0, lastDrops = 0;
    for (int level = 1; level <= 10; ++level) {
        for (auto& stop : (*sets)["children"][size_t(level - 1)]["children"]) {
            // A prefix test: rfind from position 0 matches only at the start, so "StopA" is kept
            // while "PlatformA" and the bare markers are passed over.
            if (stop["name"].get<std::string>().rfind("Stop", 0) != 0) continue;
            SCOPED_TRACE("level " + std::to_string(level) + " " + stop["name"].get<std::string>());
            ++stops;
            bool hides = false, bringsBack = false, ends = false;
            for (auto& part : stop["children"][0]["children"]) {
                if (const OJson* d = componentOf(part, "DropObjective")) {
                    ++drops;
                    EXPECT_EQ(part["name"], "Drop");
                    // A drop counts as hiding if it has children, or if it has a nexttarget in
                    // level 2 or 3, where it also ends the level. A childless drop with a
                    // nexttarget in level 5 sets neither flag, while one with children there needs
                    // another part, such as a "Pick" one, to satisfy the check.
                    hides = hides || !part["children"].empty() ||
                            ((level == 2 || level == 3) && d->contains("nexttarget"));
                    ends = ends || ((level == 2 || level == 3) && d->contains("nexttarget"));
                }
                if (componentOf(part, "IsLastDrop")) {
                    ++lastDrops;
                    EXPECT_EQ(part["name"], "Drop");
                    EXPECT_FALSE(part["children"].empty())
                        << "a last drop without passengers never ends the level";
                    hides = ends = true;
                }
                if (componentOf(part, "AnimationController")) {
                    hides = true;
                    // A part without a tag reads as an empty string and so counts as a drop-off,
                    // which ends the level rather than bringing the HUD back.
                    if (part.value("tag", "") == "Pick") {
                        ++picks;
                        bringsBack = true;
                    } else {
                        ++dropOffs;
                        ends = true;
                    }
                }
            }
            // Reads as "hides implies brings back or ends", so a stop that never hides the HUD
            // passes whatever its other flags are.
            EXPECT_TRUE(!hides || bringsBack || ends);
        }
    }
    // Across the ten levels every kind of stop is used several times.
    EXPECT_GE(stops, 30);
    // These are lower bounds, so levels can gain stops freely. They also keep the loop above from
    // passing without having met each kind of part.
    EXPECT_GE(drops, 15);
    EXPECT_GE(lastDrops, 4);
    EXPECT_GE(picks, 20);
    EXPECT_GE(dropOffs, 4);
}

class StopsInTheGame : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        setPrefs(nullptr);
        prefs().setInt("tutorial", 1);
        prefs().setString("SelectedCArs", "AircraftPropellerGreen");
    }
    void TearDown() override {
        setPrefs(nullptr);
        EngineFixture::TearDown();
    }
    // Lists the stops in the order of the set's children, as non-owning pointers. The GamePlay
    // scene must be loaded first, and both tests collect the list anew after each load.
    std::vector<SceneObject*> stopsOf(int level) {
        std::vector<SceneObject*> out;
        SceneObject* set = engine->activeScene().findPath("/Objectives/Level" + std::to_string(level));
        for (auto& c : set->children())
            if (c->name().rfind("Stop", 0) == 0) out.push_back(c.get());
        return out;
    }
};

TEST_F(StopsInTheGame, WaitingPassengersStandWhereTheirWalkingSelvesStart) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // The level is stored before the scene loads, so the value is already in place when the
        // scene starts.
        prefs().setInt("Level", level);
        ASSERT_TRUE(engine->loadSceneNow("GamePlay"));
        frames(2);
        int checked = 0;
        for (SceneObject* stop : stopsOf(level)) {
            SceneObject* boarding = stop->findChild("Site/PickUpBoarding");
            if (!boarding) continue;
            // The stop's marker stands in the set, or in the stop before it.
            std::string markerName = stop->name().substr(4);
            // The set is searched first. If the marker is not there, the stops are tried in turn
            // and the first hit is kept, as when B stands inside StopA.
            SceneObject* set = stop->parent();
            SceneObject* marker = set->findChild(markerName);
            for (SceneObject* other : stopsOf(level))
                if (!marker) marker = other->findChild(markerName);
            ASSERT_NE(marker, nullptr) << stop->name();
            for (auto& w : marker->children()) {
                if (w->name().rfind("Waiting", 0) != 0) continue; // the marker's beacon
                // "Waiting" has seven letters, so the rest of the name is the suffix shared by the
                // pair: "Waiting1" is matched with "Boarder1".
                SceneObject* walker = boarding->findChild("Boarder" + w->name().substr(7));
                ASSERT_NE(walker, nullptr) << w->name();
                EXPECT_LT(glm::distance(w->transform().position(), walker->transform().position()), 1e-3f)
                    << w->path();
                // Position alone is not enough: a figure facing another way would visibly turn
                // when the walking one takes its place.
                EXPECT_LT(glm::length(w->transform().forward() - walker->transform().forward()), 1e-3f)
                    << w->path();
                ++checked;
            }
        }
        // Guards against an empty pass, since stops without boarding and children with other names
        // are skipped silently.
        EXPECT_GE(checked, 2);
    }
}

TEST_F(StopsInTheGame, StopPassengersFindTheirGroundAndTheirRoutes) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        prefs().setInt("Level", level);
        ASSERT_TRUE(engine->loadSceneNow("GamePlay"));
        frames(3); // the platforms' walkable ground is built once the level's set is on
        for (SceneObject* stop : stopsOf(level)) {
            // Cleared before the stop is switched on, so the search for "passenger" below sees
            // only lines logged since then.
            log.clear();
            stop->setActive(true);
            frames(2);
            for (auto* agent : stop->getComponentsInChildren<NavMeshAgent>()) {
                EXPECT_TRUE(agent->isOnNavMesh()) << agent->object().path();
                // A path still being worked out after two frames is accepted as well as a finished
                // one.
                EXPECT_TRUE(agent->hasPath() || agent->pathPending()) << agent->object().path();
            }
            for (auto* mover : stop->getComponentsInChildren<PathMover>()) {
                EXPECT_TRUE(mover->enabled()) << mover->object().path();
                EXPECT_EQ(mover->waypoints.size(), 3u);
                for (auto& w : mover->waypoints) EXPECT_TRUE(w) << mover->object().path();
            }
            for (auto& line : log) EXPECT_EQ(line.find("passenger"), std::string::npos) << line;
            // Switched off again so that the next stop is tried without this one's passengers
            // about.
            stop->setActive(false);
        }
    }
}

} // namespace
} // namespace ws::test
