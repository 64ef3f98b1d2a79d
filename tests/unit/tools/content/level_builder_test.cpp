// The level builder: track geometry, the committed scene matching its sources, what the expanded
// levels hold, and errors that name the source entry.
#include "game/play/catalogue.h"
#include "tools/content/level_builder.h"
#include "tools/content/rolling_stock.h"
#include "tools/content/scene_writer.h"
#include "tools/content/station_looks.h"
#include "tools/content/track.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace ws::content {
namespace {

const std::string kAssets = WS_DEFAULT_ASSET_DIR;

TEST(TrackCurve, StraightLineIsMeasuredByDistance) {
    // Track points are pairs of x and z; the curve's results are 3D points with height in y.
    TrackCurve t({{0, 0}, {0, 50}, {0, 100}});
    EXPECT_NEAR(t.length(), 100, 1e-3);
    struct Case {
        double d;
        Vec3 point;
    };
    // Distances outside the track are held to its ends: -5 gives the start and 120 gives the point
    // at 100.
    const Case cases[] = {
        {0, {0, 0, 0}}, {37.5, {0, 0, 37.5f}}, {100, {0, 0, 100}}, {-5, {0, 0, 0}}, {120, {0, 0, 100}}};
    for (auto& c : cases) {
        Vec3 p = t.pointAt(c.d);
        EXPECT_NEAR(p.x, c.point.x, 1e-3) << c.d;
        EXPECT_NEAR(p.z, c.point.z, 1e-3) << c.d;
    }
    // Headings are in degrees, 0 along +Z and 90 along +X.
    EXPECT_NEAR(t.headingAt(50), 0, 1e-3);
    Vec3 right = t.sideAt(50, 4);
    EXPECT_NEAR(right.x, 4, 1e-3) << "heading +Z: right is +X";
    EXPECT_NEAR(right.z, 50, 1e-3);
}

TEST(TrackCurve, CurvePassesThroughItsPointsAndTurns) {
    TrackCurve t({{0, 0}, {0, 100}, {100, 100}});
    // Where along the curve the corner lies is not known beforehand, so the curve is sampled every
    // 0.25 units and the smallest distance to the corner is kept.
    double best = 1e9;
    for (double d = 0; d <= t.length(); d += 0.25)
        best = std::min(best, double(glm::distance(t.pointAt(d), Vec3(0, 0, 100))));
    EXPECT_LT(best, 0.1);
    // The straight line between the ends is about 141.4 and the two legs together are 200, so the
    // upper limit leaves 15 for the bulge.
    EXPECT_GT(t.length(), 141); // longer than the chord...
    EXPECT_LT(t.length(), 215); // ...with only a little bulge at the corner
    EXPECT_NEAR(t.headingAt(t.length() - 1), 90, 2) << "ends heading +X";
}

// A file that can't be opened gives an empty string, so a missing committed file shows up as a
// mismatch, not as an error of its own.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(LevelBuilder, CommittedFilesMatchTheirSources) {
    BuildInput in;
    std::string error;
    ASSERT_TRUE(readSources(kAssets + "/levels", in, error)) << error;
    BuildOutput out;
    ASSERT_TRUE(buildGamePlay(in, out, error)) << error;
    // The scene, three prefabs, the trains' and the stations' models.
    ASSERT_EQ(out.files.size(), 4u + rollingStockModels().size() + stationModels().size());
    // The comparison is of the exact text, spacing and final newline included. Comparing inside
    // EXPECT_TRUE keeps two whole documents out of the failure message.
    for (auto& [name, doc] : out.files)
        EXPECT_TRUE(readFile(kAssets + "/" + name) == documentText(doc))
            << "assets/" << name
            << " has drifted from assets/levels/: run level_builder from the repository root";
}

// The expanded scene, for the checks below.
class BuiltScene : public ::testing::Test {
protected:
    // Runs once for the whole suite, since every test here only reads the result. If reading or
    // building fails, scene stays empty and root() finds nothing, which stops each test at its
    // first assertion.
    static void SetUpTestSuite() {
        BuildInput in;
        std::string error;
        ASSERT_TRUE(readSources(kAssets + "/levels", in, error)) << error;
        BuildOutput out;
        ASSERT_TRUE(buildGamePlay(in, out, error)) << error;
        // The first output file is the scene; the prefabs and models come after it.
        scene = out.files[0].second;
    }
    // Looks only at the scene's top level. The pointer leads into the shared document, so it holds
    // only as long as that document is left unchanged.
    static const nlohmann::ordered_json* root(const std::string& name) {
        for (auto& o : scene["objects"])
            if (o.value("name", "") == name) return &o;
        return nullptr;
    }
    // Searches direct children only and returns the first of that name. An object without a
    // children list counts as having none.
    static const nlohmann::ordered_json* child(const nlohmann::ordered_json& o, const std::string& name) {
        if (!o.contains("children")) return nullptr;
        for (auto& c : o["children"])
            if (c.value("name", "") == name) return &c;
        return nullptr;
    }
    static const nlohmann::ordered_json* component(const nlohmann::ordered_json& o, const std::string& type) {
        if (!o.contains("components")) return nullptr;
        for (auto& c : o["components"])
            if (c.value("type", "") == type) return &c;
        return nullptr;
    }
    static inline nlohmann::ordered_json scene;
};

// Whether a stop ends the level by itself: a last drop, a drop group with next stations set (levels 2
// and 3 end there), or a drop-off boarding.
bool stopEndsLevel(const nlohmann::ordered_json& stop, int level) {
    // The parts that matter lie two levels down, under the stop's first child. A part without
    // components is treated as having an empty list.
    for (auto& part : stop["children"][0]["children"]) {
        for (auto& c : part.value("components", nlohmann::ordered_json::array())) {
            std::string type = c.value("type", "");
            // The component alone is not enough: a part with no children under it does not end the
            // level.
            if (type == "IsLastDrop" && !part["children"].empty()) return true;
            if (type == "DropObjective" && c.contains("nexttarget") && (level == 2 || level == 3)) return true;
            // The same component also appears on parts tagged Pick, where it belongs to a pickup
            // and leaves the level running.
            if (type == "AnimationController" && part.value("tag", "") != "Pick") return true;
        }
    }
    return false;
}

// The element of a stop's DropObjective nexttarget that its level activates, if any.
std::string dropHandsOnTo(const nlohmann::ordered_json& stop, int level) {
    // The list starts with level 4, so level 4 reads entry 0 and level 10 reads entry 6. Returning
    // early also keeps level - 4 from going negative and turning into a huge index.
    if (level < 4) return "";
    // A list too short for the level, or an entry that is not a string, is passed over, and the
    // search goes on with the next part.
    for (auto& part : stop["children"][0]["children"])
        for (auto& c : part.value("components", nlohmann::ordered_json::array()))
            if (c.value("type", "") == "DropObjective" && c.contains("nexttarget") &&
                size_t(level - 4) < c["nexttarget"].size() && c["nexttarget"][size_t(level - 4)].is_string())
                return c["nexttarget"][size_t(level - 4)].get<std::string>();
    return "";
}

// Counts the markers of each level first, then follows the links from marker to marker. Comparing
// the two numbers at the end finds markers that no link reaches.
TEST_F(BuiltScene, EveryLevelIsAChainOfMarkersFromTheFirstActiveOneToTheLastTarget) {
    const auto* sets = root("Objectives");
    ASSERT_TRUE(sets);
    ASSERT_EQ((*sets)["children"].size(), size_t(kLevelCount));
    for (int level = 1; level <= kLevelCount; ++level) {
        const auto& set = (*sets)["children"][size_t(level - 1)];
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(set["name"], "Level" + std::to_string(level));
        // An object without the key is active, hence the default of true: leaving the key out
        // would fail here.
        EXPECT_EQ(set.value("active", true), false) << "the manager activates the played set";
        // Markers stand in the set, or inside the stop of the marker before them.
        size_t markers = 0;
        const nlohmann::ordered_json* first = nullptr;
        for (auto& o : set["children"]) {
            if (o.value("prefab", "") == "StationMarker") {
                // The chain starts at the first marker in document order that stands directly in
                // the set; one held inside a stop never starts it.
                if (!first) first = &o;
                ++markers;
            }
            // rfind with position 0 tests for a prefix, so this takes every object whose name
            // begins with Stop.
            if (o.value("name", "").rfind("Stop", 0) == 0)
                for (auto& c : o["children"])
                    if (c.value("prefab", "") == "StationMarker") ++markers;
        }
        ASSERT_TRUE(first);
        // Walk the chain from the first marker.
        const nlohmann::ordered_json* at = first;
        EXPECT_EQ(at->value("active", true), true);
        size_t steps = 0;
        while (true) {
            // In the overrides, the key "." stands for the prefab's root object; other keys, such
            // as Beacon, name objects below it.
            const auto& lo = (*at)["overrides"]["."]["LevelObjectives"];
            EXPECT_EQ(lo["Game_Controller"], "/GameController");
            // A marker with this flag ends the chain, so its NextTarget is not looked at. The
            // key's spelling is the one the scene data uses and must match it exactly.
            if (lo.value("isLatTraget", false)) {
                EXPECT_EQ((*at)["overrides"]["."]["MeshRenderer"]["material"], "MarkerFinal");
                break;
            }
            ASSERT_TRUE(lo["NextTarget"].is_string()) << (*at)["name"];
            std::string next = lo["NextTarget"].get<std::string>();
            std::string prefix = "/Objectives/Level" + std::to_string(level) + "/";
            // A link must stay within its own level. For level 3 the prefix is
            // "/Objectives/Level3/", and what follows it must be the name of a direct child of
            // that set.
            ASSERT_EQ(next.rfind(prefix, 0), 0u) << next;
            const auto* target = child(set, next.substr(prefix.size()));
            ASSERT_TRUE(target) << next;
            EXPECT_EQ(target->value("active", true), false) << "later markers and stops wait for their turn";
            // A link may lead to a marker, which is simply the next step, or to a stop, which has
            // three ways to go on: it holds a marker, its drop group names one, or the level ends
            // there.
            if (target->value("prefab", "") != "StationMarker") {
                // A stop: it ends the level, or shows the next marker with it.
                const nlohmann::ordered_json* held = nullptr;
                for (auto& c : (*target)["children"])
                    if (c.value("prefab", "") == "StationMarker") held = &c;
                // The held marker is active itself but stays hidden while its stop is inactive, so
                // activating the stop is enough to show both.
                if (held) {
                    EXPECT_EQ(held->value("active", true), true) << "a held marker shows with its stop";
                    target = held;
                } else if (std::string handed = dropHandsOnTo(*target, level); !handed.empty()) {
                    // In levels 4 to 10 the stop's drop group activates the next marker itself.
                    ASSERT_EQ(handed.rfind(prefix, 0), 0u) << handed;
                    // The drop group's target is looked up in the same set and must be a marker,
                    // since the walk continues from it as one.
                    target = child(set, handed.substr(prefix.size()));
                    ASSERT_TRUE(target) << handed;
                    ASSERT_EQ(target->value("prefab", ""), "StationMarker") << handed;
                    EXPECT_EQ(target->value("active", true), false) << "it waits for the drop group";
                } else {
                    EXPECT_TRUE(stopEndsLevel(*target, level))
                        << next << " neither ends the level nor hands on";
                    break;
                }
            }
            // From here target is a marker in every case, whether it was linked directly, held by
            // a stop or named by a drop group.
            at = target;
            // A chain of n markers has n - 1 steps. Failing at step n turns a link back to an
            // earlier marker into a failed test instead of an endless loop.
            ASSERT_LT(++steps, markers) << "the chain must end in a last target";
        }
        // steps counts the moves between markers, so the starting marker is added. With three
        // markers on the chain it is 2.
        EXPECT_EQ(steps + 1, markers) << "every marker is on the chain";
    }
}

// The end of the route is told apart by shape as well as colour: one marker per level, the last
// station, wears the diamond and the green gate (also where its stop, not its marker, ends the
// level); every other one keeps the arrow.
TEST_F(BuiltScene, OnlyTheLastStationOfEachLevelWearsTheFinalDiamond) {
    const auto* sets = root("Objectives");
    ASSERT_TRUE(sets);
    for (auto& set : (*sets)["children"]) {
        SCOPED_TRACE(set["name"].get<std::string>());
        std::vector<const nlohmann::ordered_json*> markers;
        // The walk goes through all depths because markers also stand inside stops. It is a
        // std::function so that it can call itself by name.
        std::function<void(const nlohmann::ordered_json&)> walk = [&](const nlohmann::ordered_json& o) {
            if (o.value("prefab", "") == "StationMarker") markers.push_back(&o);
            if (o.contains("children"))
                for (auto& c : o["children"]) walk(c);
        };
        walk(set);
        int diamonds = 0;
        for (auto* m : markers) {
            // The name decides which marker should look final; the mesh and the material are then
            // checked against it in both directions, so an ordinary marker wearing either one
            // fails too.
            const bool final = (*m)["name"] == "FinalStation";
            const auto& ov = (*m)["overrides"];
            // The key is tested before it is read, because reading a missing key from a constant
            // JSON object is not allowed.
            const bool diamond =
                ov.contains("Beacon") && ov["Beacon"]["MeshRenderer"]["mesh"] == "BeaconDiamond";
            EXPECT_EQ(diamond, final) << (*m)["name"];
            EXPECT_EQ(ov["."].contains("MeshRenderer") && ov["."]["MeshRenderer"]["material"] == "MarkerFinal",
                      final)
                << (*m)["name"];
            diamonds += diamond;
        }
        // Catches what the comparisons above can't: a level with no final marker at all, or with
        // two.
        EXPECT_EQ(diamonds, 1);
    }
}

TEST_F(BuiltScene, TrainsWaitInactiveWithEveryCarOnTheTrackFacingTheNodeAhead) {
    const auto* trains = root("Trains");
    ASSERT_TRUE(trains);
    std::vector<std::string> names;
    for (auto& t : (*trains)["children"]) {
        names.push_back(t["name"]);
        EXPECT_EQ(t["active"], false);
        for (const char* car : {"Buss", "Coach1", "Coach2"}) {
            const auto& wp = t["overrides"][car]["WayPath"];
            EXPECT_EQ(wp["path"], "/World/Track");
            int index = wp["currentNodeIndex"];
            // The index is padded to three digits, so 7 becomes N007. The buffer also has room for
            // longer numbers.
            char node[8];
            std::snprintf(node, sizeof node, "N%03d", index);
            EXPECT_EQ(wp["objectToMoveTowards"], std::string("/World/Track/") + node)
                << "target and index name the same node";
        }
        // The coaches start further back, so their node ahead comes earlier.
        EXPECT_GT(t["overrides"]["Buss"]["WayPath"]["currentNodeIndex"].get<int>(),
                  t["overrides"]["Coach1"]["WayPath"]["currentNodeIndex"].get<int>());
    }
    // The names are compared as a list, so the order of the trains counts as well as their
    // presence.
    EXPECT_EQ(names, (std::vector<std::string>{values::GreenTrain, values::RedTrain, values::YellowTrain}));
}

// Stations come in three builds on one footprint: a level's last station is a town's, the others
// take turns between country station and halt unless their source names a style.
TEST_F(BuiltScene, StationsVaryTheirPlatformAndHouse) {
    struct Case {
        const char* set;
        const char* platform;
        const char* mesh; // of the platform; "" for the prefab's own (the country station)
        const char* house;
    };
    // The three rows show the turn taking within one level: the first station keeps the prefab's
    // look, the second gets the other build, and the last gets the town's whatever its turn would
    // have been.
    const Case cases[] = {
        {"Level1", "PlatformStation1", "", ""},
        {"Level1", "PlatformStation2", "PlatformTimber", "StationShelter"},
        {"Level1", "PlatformFinalStation", "PlatformCanopy", "StationHall"},
    };
    const auto* sets = root("Objectives");
    ASSERT_TRUE(sets);
    for (auto& c : cases) {
        const auto* set = child(*sets, c.set);
        ASSERT_TRUE(set) << c.set;
        const auto* p = child(*set, c.platform);
        ASSERT_TRUE(p) << c.platform;
        EXPECT_EQ((*p)["prefab"], "StationPlatform") << c.platform;
        // The prefab's own look is written as no overrides at all, not as overrides repeating its
        // meshes, so there is nothing more to compare.
        if (!*c.mesh) {
            EXPECT_FALSE(p->contains("overrides")) << c.platform;
            continue;
        }
        ASSERT_TRUE(p->contains("overrides")) << c.platform;
        EXPECT_EQ((*p)["overrides"]["Platform"]["MeshRenderer"]["mesh"], c.mesh) << c.platform;
        EXPECT_EQ((*p)["overrides"]["StationHouse"]["MeshRenderer"]["mesh"], c.house) << c.platform;
    }
    // Every level ends at a town's station, whichever kind of stop it is.
    for (int l = 1; l <= kLevelCount; ++l) {
        const auto* set = child(*sets, "Level" + std::to_string(l));
        ASSERT_TRUE(set);
        // Each platform found replaces the one before, which leaves the last in document order.
        // That is the level's final station even where the level ends at a stop.
        std::string lastPlatform;
        for (auto& o : (*set)["children"])
            if (o.value("prefab", "") == "StationPlatform") lastPlatform = o.value("name", "");
        const auto* p = child(*set, lastPlatform);
        ASSERT_TRUE(p && p->contains("overrides")) << "level " << l << " " << lastPlatform;
        EXPECT_EQ((*p)["overrides"]["StationHouse"]["MeshRenderer"]["mesh"], "StationHall") << "level " << l;
    }
}

TEST_F(BuiltScene, TheWorldHasCrossingsAndBridgesFromTheirPrefabs) {
    const auto* world = root("World");
    ASSERT_TRUE(world);
    int bridges = 0, crossings = 0;
    for (auto& o : (*world)["children"]) {
        if (o.value("prefab", "") == "RiverBridge") ++bridges;
        if (o.value("prefab", "") == "RoadCrossing") {
            ++crossings;
            // The crossing's own pieces come from its prefab; the only child added in the scene is
            // the car.
            ASSERT_EQ(o["children"].size(), 1u);
            const auto& car = o["children"][0];
            EXPECT_EQ(car["name"], "TrafficCar");
            EXPECT_TRUE(car["overrides"]["."]["PathMover"]["speed"].is_number());
            // The route must be that of the car's own crossing. With several crossings, a path
            // copied from another one would send the car to the wrong road.
            EXPECT_EQ(car["overrides"]["."]["PathMover"]["pathContainer"],
                      "/World/" + o["name"].get<std::string>() + "/TrafficRoute");
        }
    }
    // Without at least one of each, the loop above would pass with nothing checked.
    EXPECT_GE(bridges, 1);
    EXPECT_GE(crossings, 1);
}

// A minimal valid source, changed per case to break one thing.
BuildInput minimalInput() {
    BuildInput in;
    // The directory name is put before the file name in messages, which is why the cases below
    // expect "lv/world.json".
    in.levelsDir = "lv";
    // The track runs straight along z to 200 and then bends toward (60, 300). The train, crossing,
    // bridge and both stations all lie on the straight part with room between them, so a case can
    // break a single rule by moving one of them.
    in.world = nlohmann::json::parse(R"({
        "track": {"spacing": 4, "points": [[0, 0], [0, 100], [0, 200], [60, 300]]},
        "trains": {"start": 40},
        "crossings": [{"at": 150}],
        "bridges": [{"at": 70}],
        "scenery": {"trees": 5}})");
    // Every level gets the same two stations, so platforms of different levels stand in the same
    // places.
    for (int i = 0; i < kLevelCount; ++i)
        in.levels.push_back(
            nlohmann::json::parse(R"({"stations": [{"name": "A", "at": 20}, {"name": "B", "at": 120}]})"));
    return in;
}

TEST(LevelBuilder, ErrorsNameTheSourceEntry) {
    struct Case {
        const char* what;
        std::function<void(BuildInput&)> breakIt;
        // Each of these fragments must appear somewhere in the one error message; their order does
        // not matter.
        std::vector<std::string> mentions;
    };
    // levels[2] is reported as level03.json, since files are numbered from 1 and entries from 0. A
    // platform is 40 long, so station B moved to 140 reaches from 120 to 160, over the crossing at
    // 150, and station A moved to 60 reaches from 40 to 80, over the bridge at 70.
    const Case cases[] = {
        {"no track", [](BuildInput& in) { in.world.erase("track"); }, {"lv/world.json", "track"}},
        {"one point",
         [](BuildInput& in) {
             in.world["track"]["points"] = {{0, 0}};
         },
         {"at least two points"}},
        {"nodes too close", [](BuildInput& in) { in.world["track"]["spacing"] = 2; }, {"spacing"}},
        {"train off the end",
         [](BuildInput& in) { in.world["trains"]["start"] = 10; },
         {"trains", "stand on the track"}},
        {"curve under the train", [](BuildInput& in) { in.world["trains"]["start"] = 230; }, {"straight"}},
        {"station off the track",
         [](BuildInput& in) { in.levels[2]["stations"][1]["at"] = 900; },
         {"lv/level03.json", "stations[1]", "off the track"}},
        {"platform on the crossing",
         [](BuildInput& in) { in.levels[0]["stations"][1]["at"] = 140; },
         {"level01.json", "stations[1]", "crossing or bridge"}},
        {"platform on the bridge",
         [](BuildInput& in) { in.levels[3]["stations"][0]["at"] = 60; },
         {"level04.json", "stations[0]", "crossing or bridge"}},
        {"unknown station style",
         [](BuildInput& in) { in.levels[0]["stations"][0]["style"] = "castle"; },
         {"level01.json", "stations[0]", "\"style\" is \"country\", \"town\" or \"halt\""}},
        {"unknown kind",
         [](BuildInput& in) { in.levels[9]["stations"][0]["kind"] = "Pick"; },
         {"level10.json", "stations[0]", "kind"}},
        {"next names nothing",
         [](BuildInput& in) { in.levels[1]["stations"][0]["next"] = "C"; },
         {"level02.json", "\"C\""}},
        {"two stations of one name",
         [](BuildInput& in) { in.levels[4]["stations"][1]["name"] = "A"; },
         {"level05.json", "two stations"}},
        {"no stations",
         [](BuildInput& in) { in.levels[6]["stations"] = nlohmann::json::array(); },
         {"level07.json", "at least one station"}},
        {"bridge on a bend",
         [](BuildInput& in) { in.world["bridges"][0]["at"] = 200; },
         {"bridges[0]", "bends"}},
        {"bridge off the end",
         [](BuildInput& in) { in.world["bridges"][0]["at"] = 10; },
         {"bridges[0]", "off the track"}},
        {"distance as text",
         [](BuildInput& in) { in.world["crossings"][0]["at"] = "150"; },
         {"crossings[0]", "\"at\" must be a number"}},
        // Values that once aborted the builder or made it run without end.
        {"point far away",
         [](BuildInput& in) {
             // The limit applies to each coordinate, and the message repeats the point as JSON
             // writes it, hence 10000000.0.
             in.world["track"]["points"][1] = {1e7, 0};
         },
         {"lv/world.json: track", "point [10000000.0,0] is beyond +-20000"}},
        {"track of too many nodes",
         [](BuildInput& in) {
             // Each point is within the limit of 20000, but the legs add up to about 38000. At a
             // spacing of 4 that is some 9500 nodes, so only the node limit can refuse it.
             in.world["track"]["points"] = {{0, 0}, {19000, 0}, {19000, 19000}};
         },
         {"lv/world.json: track", "more than 5000 nodes"}},
        {"number beyond any level",
         [](BuildInput& in) { in.world["scenery"]["trees"] = 1e9; },
         {"scenery", "\"trees\" is 1000000000.0, beyond +-100000"}},
        {"boarding as a number",
         [](BuildInput& in) {
             in.levels[0]["stations"][0]["stop"] = {{"boarding", 5}};
         },
         {"level01.json", "\"boarding\" must be a string"}},
        {"passengers that would wrap",
         [](BuildInput& in) {
             // The number is 2 to the power of 32, plus 1. Cut down to 32 bits it would become 1
             // and pass as an ordinary count, so the range has to be checked on the full value.
             in.levels[0]["stations"][0]["stop"] = {{"drop", "DropObjective"}, {"passengers", 4294967297}};
         },
         {"level01.json", "\"passengers\" is 0 to"}},
    };
    {
        // The unchanged input must build; otherwise a case could fail for a reason that has
        // nothing to do with its change.
        BuildInput ok = minimalInput();
        BuildOutput out;
        std::string error;
        ASSERT_TRUE(buildGamePlay(ok, out, error)) << error;
    }
    for (auto& c : cases) {
        // Each case starts from a new copy, so changes don't pile up.
        BuildInput in = minimalInput();
        c.breakIt(in);
        BuildOutput out;
        std::string error;
        EXPECT_FALSE(buildGamePlay(in, out, error)) << c.what;
        for (auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << c.what << ": " << error;
    }
}

// A tree or bush placed by hand in a level keeps off what the builder laid, as the generated
// ones do: the build names the planting and what it stands in. Station A stands at 20 with its
// platform on the right (4.2 out, 40 long) and its house 9.25 out; the road crosses at 150.
TEST(LevelBuilder, PlantingsKeepOffBuildingsRoadsAndTheTrack) {
    struct Case {
        const char* what;
        nlohmann::json object;             // for level 2's "objects"
        std::vector<std::string> mentions; // none: it builds
    };
    // The second and third rows differ only in scale: the same spot is clear for the normal crown
    // and too close for the doubled one. Station A's platform reaches from 0 to 40 along the
    // track, so a tree at 32 stands beside it.
    const Case cases[] = {
        {"a tree in open ground", {{"name", "Oak"}, {"prefab", "TreeRound"}, {"at", 120}, {"side", -40}}, {}},
        {"beside the platform with room for its crown",
         {{"name", "Oak"}, {"prefab", "TreeRound"}, {"at", 32}, {"side", 8.5}},
         {}},
        {"the same tree grown twice as big reaches the platform",
         {{"name", "Oak"}, {"prefab", "TreeRound"}, {"at", 32}, {"side", 8.5}, {"scale", {2, 2, 2}}},
         {"level02.json: objects[0]", "Objectives/Level2/Oak", "against Objectives/Level1/PlatformA"}},
        {"on the road",
         {{"name", "Elm"}, {"prefab", "TreePine"}, {"at", 150}, {"side", 20}},
         {"level02.json: objects[0]", "Objectives/Level2/Elm", "stands in World/Crossing1's road"}},
        {"in the station house (of level 1, which stands there too)",
         {{"name", "Hedge"}, {"prefab", "Bush"}, {"at", 20}, {"side", 9.25}},
         {"Objectives/Level2/Hedge", "stands in Objectives/Level1/PlatformA's station house"}},
        {"on the track",
         {{"name", "Elm"}, {"prefab", "TreePine"}, {"at", 100}, {"side", 1}},
         {"Objectives/Level2/Elm", "stands on the track"}},
        {"placed by position",
         {{"name", "Elm"}, {"prefab", "TreePine"}, {"position", {0, 0, 60}}},
         {"Objectives/Level2/Elm", "stands on the track"}},
        {"something that is no planting may stand there",
         {{"name", "Box"}, {"prefab", "StationHouse"}, {"at", 150}, {"side", 20}},
         {}},
    };
    for (auto& c : cases) {
        BuildInput in = minimalInput();
        // The object goes into the second level, as the first entry of its list, which is why
        // messages name level02.json and objects[0]. The obstacle may still belong to level 1,
        // because plantings are checked against what all levels laid.
        in.levels[1]["objects"] = nlohmann::json::array({c.object});
        BuildOutput out;
        std::string error;
        // An empty list of fragments also means that the build must succeed.
        EXPECT_EQ(buildGamePlay(in, out, error), c.mentions.empty()) << c.what << ": " << error;
        for (auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << c.what << ": " << error;
    }
}

// Dense generated scenery round every level's stations still builds: the builder plants round
// what it laid, and the check agrees with it.
TEST(LevelBuilder, GeneratedTreesStandClearOfEveryStation) {
    BuildInput in = minimalInput();
    // Replaces the whole scenery entry, so the five trees of the minimal input are gone. The seed
    // is fixed, which keeps the planting the same from run to run.
    in.world["scenery"] = {{"trees", 400}, {"band", 14}, {"seed", 3}};
    for (int l = 0; l < kLevelCount; ++l) { // ten different platforms between the bridge and the road
        // The positions run from 118 to 122.5. With 20 on either side the platforms cover 98 to
        // 142.5, clear of the bridge at 70 and the road at 150, and they alternate between the two
        // sides of the track.
        in.levels[size_t(l)]["stations"][1]["at"] = 118 + 0.5 * l;
        in.levels[size_t(l)]["stations"][1]["platform"] = l % 2 ? "left" : "right";
    }
    BuildOutput out;
    std::string error;
    ASSERT_TRUE(buildGamePlay(in, out, error)) << error;
    // World is taken by its place in the object list, and the name check below catches a change in
    // that order.
    const auto& world = out.files[0].second["objects"][4];
    ASSERT_EQ(world["name"], "World");
    size_t trees = 0;
    for (auto& c : world["children"])
        if (c["name"] == "Scenery") trees = c["children"].size();
    // Fewer than the 400 asked for is fine, as trees that find no free place are left out; the
    // limit only guards against a planter that gives up almost everywhere.
    EXPECT_GT(trees, 100u) << "the dense band still finds room";
    EXPECT_EQ(world["children"].back()["name"], "LevelExtras");
}

TEST(LevelBuilder, DocumentTextIsStableAndCompact) {
    // The numbers test the rounding: 1.00004 becomes 1 without a decimal point, and -0.0001
    // becomes 0 without a minus sign, while 2.5 stays. The ordered document keeps its keys in the
    // order given, so the same content gives the same text.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(
        R"({"name": "A", "position": [1.00004, -0.0001, 2.5], "components": [{"type": "T", "n": 3}]})");
    EXPECT_EQ(documentText(doc),
              "{\"name\": \"A\", \"position\": [1, 0, 2.5], \"components\": [{\"type\": \"T\", \"n\": 3}]}\n");
}

} // namespace
} // namespace ws::content
