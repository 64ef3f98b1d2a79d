/*
 * Turns the world and level sources into the gameplay scene and the three train prefabs, as JSON
 * documents. `readSources` loads the input, `buildGamePlay` runs a `GamePlayBuilder` over it, and
 * `documentText` formats a result for writing. Most things are placed by their distance along the
 * track, which `TrackCurve` converts into a point, heading or side offset. Steps depend on each
 * other: the track comes first, and the world then records the ground it takes, which towns, trees
 * and platforms check. Failures travel up as false, with the reason in the shared error string.
 */
#include "game/play/level_builder.h"

#include "engine/scene/scene_loader.h"
#include "game/play/catalogue.h"
#include "game/stations/station_names.h"
#include "game/stations/stop_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace ws::levels {

using Json = nlohmann::ordered_json;

// ---- track geometry ------------------------------------------------------------------------

namespace {

// One point of a Catmull-Rom span: t = 0 gives p1 and t = 1 gives p2, while p0 and p3 only shape
// the bend. The y of a control point becomes the Z of the result, and the height is always 0.
Vec3 catmullRom(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, double t) {
    double t2 = t * t, t3 = t2 * t;
    auto axis = [&](double a, double b, double c, double d) {
        return 0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return Vec3(float(axis(p0.x, p1.x, p2.x, p3.x)), 0.0f, float(axis(p0.y, p1.y, p2.y, p3.y)));
}

} // namespace

// Samples the spans between control points and sums the straight distances between samples, so
// later lookups can go by distance travelled rather than by t. Two control points give one span:
// 64 samples plus the end point, 65 in all.
TrackCurve::TrackCurve(const std::vector<Vec2>& cp) {
    constexpr int kSamplesPerSpan = 64;
    size_t n = cp.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // The first and last spans lack an outer neighbour, so the end point itself is used twice.
        const Vec2& p0 = cp[i == 0 ? 0 : i - 1];
        const Vec2& p3 = cp[i + 2 < n ? i + 2 : n - 1];
        for (int s = 0; s < kSamplesPerSpan; ++s)
            samples_.push_back(catmullRom(p0, cp[i], cp[i + 1], p3, double(s) / kSamplesPerSpan));
    }
    // Each span stops at t = 63/64 because the next one begins with its end point; the last span
    // has no successor, so its end is added here.
    if (n > 0) samples_.push_back(Vec3(cp[n - 1].x, 0, cp[n - 1].y));
    // Runs parallel to `samples_`: entry i is the distance travelled up to sample i, beginning
    // with 0.
    cumulative_.push_back(0);
    for (size_t i = 1; i < samples_.size(); ++i)
        cumulative_.push_back(cumulative_.back() + double(glm::distance(samples_[i - 1], samples_[i])));
    length_ = cumulative_.empty() ? 0 : cumulative_.back();
}

// Finds the first sample at or beyond d and interpolates back to the one before it. With distances
// 0, 1.5 and 3, d = 2 lands between the last two at f = 0.5 / 1.5, a third of the way. A distance
// off either end gives the end point.
Vec3 TrackCurve::pointAt(double d) const {
    if (samples_.size() < 2) return samples_.empty() ? Vec3(0) : samples_[0];
    d = std::clamp(d, 0.0, length_);
    size_t hi = size_t(std::lower_bound(cumulative_.begin(), cumulative_.end(), d) - cumulative_.begin());
    if (hi == 0) return samples_[0];
    if (hi >= samples_.size()) return samples_.back();
    double span = cumulative_[hi] - cumulative_[hi - 1];
    double f = span > 0 ? (d - cumulative_[hi - 1]) / span : 0;
    return samples_[hi - 1] + (samples_[hi] - samples_[hi - 1]) * float(f);
}

// The direction of travel in degrees, 0 along +Z and 90 along +X. It is measured between the
// points half a unit either side of d.
double TrackCurve::headingAt(double d) const {
    // At an end of the track the window shrinks to its inner half: d = 0 compares the points at 0
    // and 0.5.
    double a = std::clamp(d - 0.5, 0.0, length_), b = std::clamp(d + 0.5, 0.0, length_);
    Vec3 dir = pointAt(b) - pointAt(a);
    return glm::degrees(std::atan2(double(dir.x), double(dir.z)));
}

// A positive offset is to the right when looking along the track. At heading 0 an offset of 5 adds
// 5 to X; at heading 90 it takes 5 from Z.
Vec3 TrackCurve::sideAt(double d, double offset) const {
    double h = glm::radians(headingAt(d));
    // Right of a heading h (0 = +Z) is (cos h, 0, -sin h).
    return pointAt(d) + Vec3(float(std::cos(h) * offset), 0, float(-std::sin(h) * offset));
}

// ---- reading the sources ----------------------------------------------------------------------

bool readSources(const std::string& dir, BuildInput& in, std::string& error) {
    // Stored because the builder names the source files in its error messages from this directory.
    in.levelsDir = dir;
    if (!readJsonFile(dir + "/world.json", in.world, error)) return false;
    // Sized up front so that level n sits at index n - 1, from level01.json to level10.json. One
    // unreadable file ends the whole read.
    in.levels.assign(size_t(kLevelCount), nlohmann::json());
    for (int level = 1; level <= kLevelCount; ++level)
        if (!readJsonFile(fmt::format("{}/level{:02}.json", dir, level), in.levels[size_t(level - 1)], error))
            return false;
    return true;
}

// ---- building ---------------------------------------------------------------------------------

namespace {

// Values read from a source entry, with the file and entry named in every error.
struct Reader {
    std::string where;
    // A reference to the caller's string, so the readers made during a build report into the same
    // place.
    std::string& error;

    // Keeps the first message and returns false, which lets callers write `return r.fail(...)`. A
    // later failure on the way out can't cover up the original cause.
    bool fail(const std::string& msg) {
        if (error.empty()) error = where + ": " + msg;
        return false;
    }
    // The default stands in for an absent key only. A key that is present with the wrong type,
    // null included, is an error even when there is a default. On failure `out` keeps its old
    // value.
    bool number(const nlohmann::json& j, const char* key, double& out, std::optional<double> def = std::nullopt) {
        if (!j.contains(key)) {
            if (def) return out = *def, true;
            return fail(std::string("missing \"") + key + "\"");
        }
        if (!j[key].is_number()) return fail(std::string("\"") + key + "\" must be a number");
        out = j[key].get<double>();
        return true;
    }
    bool text(const nlohmann::json& j, const char* key, std::string& out, std::optional<std::string> def = std::nullopt) {
        if (!j.contains(key)) {
            if (def) return out = *def, true;
            return fail(std::string("missing \"") + key + "\"");
        }
        if (!j[key].is_string()) return fail(std::string("\"") + key + "\" must be a string");
        out = j[key].get<std::string>();
        return true;
    }
    bool flag(const nlohmann::json& j, const char* key, bool& out, bool def) {
        if (!j.contains(key)) return out = def, true;
        if (!j[key].is_boolean()) return fail(std::string("\"") + key + "\" must be true or false");
        out = j[key].get<bool>();
        return true;
    }
    // Hands out a pointer into the source document instead of a copy, so the source must outlive
    // its use.
    bool list(const nlohmann::json& j, const char* key, const nlohmann::json*& out, bool required) {
        // Static, so that the pointer given out for an absent list stays valid after the call and
        // optional lists can be looped over without a null check.
        static const nlohmann::json empty = nlohmann::json::array();
        if (!j.contains(key)) {
            out = &empty;
            return required ? fail(std::string("missing \"") + key + "\"") : true;
        }
        if (!j[key].is_array()) return fail(std::string("\"") + key + "\" must be a list");
        out = &j[key];
        return true;
    }
};

// Limits values to three decimals: 1.23456 becomes 1.235, and -0.0004 becomes a plain 0.
double round3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r; // no "-0"
}

Json vec(const Vec3& v) { return Json::array({round3(v.x), round3(v.y), round3(v.z)}); }
Json vec(double x, double y, double z) { return Json::array({round3(x), round3(y), round3(z)}); }
Json yaw(double degrees) { return vec(0, degrees, 0); }

// The ordered JSON type keeps keys in the order they are added, so the name comes first in the
// written object.
Json object(const std::string& name, std::optional<Json> position = std::nullopt) {
    Json o;
    o["name"] = name;
    if (position) o["position"] = *position;
    return o;
}

// The first call finds no such key; the JSON library then creates it as null, and `push_back`
// turns the null into an array.
void addComponent(Json& o, Json c) { o["components"].push_back(std::move(c)); }
void addChild(Json& o, Json c) { o["children"].push_back(std::move(c)); }

// An empty material and switched-on shadows are left out of the component rather than written.
Json renderer(const std::string& mesh, const std::string& material = "", bool shadows = true) {
    Json c{{"type", "MeshRenderer"}, {"mesh", mesh}};
    if (!material.empty()) c["material"] = material;
    if (!shadows) c["castShadows"] = false;
    return c;
}

// A drawn object: a model or primitive at a place.
Json prop(const std::string& name, const std::string& mesh, const Vec3& pos, double heading,
          const std::string& material = "", std::optional<Vec3> scale = std::nullopt, bool shadows = true) {
    Json o = object(name, vec(pos));
    if (heading != 0) o["rotation"] = yaw(heading);
    if (scale) o["scale"] = vec(*scale);
    // The renderer is the first component added, and `town` relies on that when it sets a colour
    // through `components[0]`.
    addComponent(o, renderer(mesh, material, shadows));
    return o;
}

// A small deterministic generator, so the scenery is the same on every build.
struct Lcg {
    // Each draw changes this, so the number and order of draws decide all later values. Adding one
    // in the middle of a loop reshapes everything placed after it.
    uint32_t state;
    double next() {
        // The unsigned arithmetic wraps at 32 bits by definition, so overflow here is well defined
        // and part of the sequence.
        state = state * 1664525u + 1013904223u;
        // Takes the upper 24 bits and divides by 2^24, giving a value from 0 up to but not
        // including 1.
        return double(state >> 8) / double(1u << 24);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

// A rectangle on the ground: centre, half sizes across (x) and along (z), turned by `heading`.
struct Area {
    Vec3 centre;
    double heading, halfX, halfZ;
    // Distance from a point on the ground to the rectangle (0 inside).
    double distance(const Vec3& p) const {
        // Turns the offset into the rectangle's own axes, lx across and lz along, so that the test
        // below can ignore the heading.
        double h = glm::radians(heading);
        double dx = p.x - centre.x, dz = p.z - centre.z;
        double lx = dx * std::cos(h) - dz * std::sin(h), lz = dx * std::sin(h) + dz * std::cos(h);
        // The excess beyond each half size, or 0 within it. With half sizes 5 and 10, a point 8
        // across and 14 along exceeds them by 3 and 4 and so lies 5 away.
        double ox = std::max(0.0, std::abs(lx) - halfX), oz = std::max(0.0, std::abs(lz) - halfZ);
        return std::sqrt(ox * ox + oz * oz);
    }
};

// Shares its order with `kTrainPrefabs` and with the materials in `trainPrefab`: index t must mean
// the same train in each.
const char* kTrainNames[] = {values::GreenTrain, values::RedTrain, values::YellowTrain};
const char* kTrainPrefabs[] = {"PlayerTrainGreen", "PlayerTrainRed", "PlayerTrainYellow"};
constexpr int kCars = 3;
// Used twice, as the car names inside the prefab and as the override keys in `trains`. The
// overrides reach the cars only while both come from here.
const char* kCarNames[kCars] = {names::TrainBody, "Coach1", "Coach2"};

// Pads to three digits, so node 7 is "N007". Above 999 the name just grows longer and stays
// unique.
std::string nodeName(int i) { return fmt::format("N{:03}", i); }

class GamePlayBuilder {
public:
    // Keeps references to both arguments, so they have to outlive the builder.
    GamePlayBuilder(const BuildInput& in, std::string& error) : in_(in), error_(error) {}

    bool build(BuildOutput& result) {
        // The other steps dereference `track_` without a test, so nothing may be built before
        // `readTrack` has filled it.
        if (!readTrack() || !startIsStraight()) return false;
        Json objects = Json::array();
        objects.push_back(gameController());
        objects.push_back(objectivesManager());
        objects.push_back(environment());
        Json world;
        if (!buildWorld(world)) return false;
        objects.push_back(std::move(world));
        objects.push_back(trains());
        Json sets;
        if (!objectiveSets(sets)) return false;
        objects.push_back(std::move(sets));
        objects.push_back(cameras());
        for (auto& ui : interfaces()) objects.push_back(std::move(ui));
        Json scene = Json::object();
        scene["comment"] = "Generated by tools/level_builder from assets/levels/; edit the sources, not this file.";
        scene["objects"] = std::move(objects);
        // Reached only after the checks have passed: a failed build leaves the caller's previous
        // files untouched.
        result.files.clear();
        result.files.emplace_back("scenes/GamePlay.json", std::move(scene));
        for (int t = 0; t < 3; ++t)
            result.files.emplace_back(std::string("prefabs/") + kTrainPrefabs[t] + ".json", trainPrefab(t));
        return true;
    }

private:
    const BuildInput& in_;
    std::string& error_;
    std::optional<TrackCurve> track_;
    double spacing_ = 4;
    int nodeCount_ = 0;
    // The initial values here are the same as the defaults `readTrack` passes when the source
    // leaves a setting out.
    double trainStart_ = 30, carSpacing_ = 12.5, turnSpeed_ = 6;
    // Nodes, markers and trains are raised by the same amount. Cars steer at the node's full
    // position, height included, so nodes at another height than the train would tilt it up or
    // down.
    double railHeight_ = 0.58;
    // Stretches of track taken by crossings and bridges, where no platform may stand.
    std::vector<std::pair<double, double>> busy_;
    // Filled by `crossing` and read when lakes, houses and trees look for room, so crossings have
    // to be built before them.
    std::vector<std::pair<Vec3, Vec3>> roads_; // each crossing's road, end to end
    // Grows as the world is built: each lake and then each house adds its rectangle, and later
    // things keep off it.
    std::vector<Area> areas_; // lakes and houses: no trees there

    Reader reader(const std::string& where) { return Reader{where, error_}; }
    std::string worldFile() const { return in_.levelsDir + "/world.json"; }
    std::string levelFile(int level) const { return fmt::format("{}/level{:02}.json", in_.levelsDir, level); }

    bool readTrack() {
        auto r = reader(worldFile() + ": track");
        const auto& w = in_.world;
        if (!w.is_object() || !w.contains("track") || !w["track"].is_object()) return r.fail("missing \"track\"");
        const auto& t = w["track"];
        const nlohmann::json* pts;
        if (!r.list(t, "points", pts, true)) return false;
        std::vector<Vec2> cp;
        for (auto& p : *pts) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                return r.fail("each point is [x, z]");
            cp.push_back(Vec2(p[0].get<float>(), p[1].get<float>()));
        }
        if (cp.size() < 2) return r.fail("a track needs at least two points");
        if (!r.number(t, "spacing", spacing_, 4.0)) return false;
        // A car switches nodes within 2 units; nodes closer than that would be skipped in one frame.
        if (spacing_ <= 2.5) return r.fail("\"spacing\" must be more than 2.5 units");
        track_.emplace(cp);
        // Nodes stand at 0, spacing, 2 × spacing and so on. A length of 102 with spacing 4 gives
        // 25 + 1 = 26 nodes, the last at 100, so up to one spacing of track may lie beyond the
        // last node.
        nodeCount_ = int(std::floor(track_->length() / spacing_)) + 1;
        auto tr = reader(worldFile() + ": trains");
        // The two branches differ in value category, so this makes a temporary copy, which the
        // const reference keeps alive. Without a "trains" entry the empty object lets the defaults
        // below apply.
        const auto& trains = w.contains("trains") ? w["trains"] : nlohmann::json::object();
        if (!tr.number(trains, "start", trainStart_, 30.0) || !tr.number(trains, "carSpacing", carSpacing_, 12.5) ||
            !tr.number(trains, "turnSpeed", turnSpeed_, 6.0))
            return false;
        // The last coach stands two spacings behind the locomotive: with the defaults that is 30 -
        // 25 = 5, still on the track. Without this test, lookups for a coach before 0 would be
        // clamped to the track's first point.
        if (trainStart_ - 2 * carSpacing_ < 0 || trainStart_ > track_->length())
            return tr.fail("the train (locomotive at \"start\", two coaches behind) must stand on the track");
        return true;
    }

    bool onTrack(Reader& r, double d, const char* what) {
        if (d < 0 || d > track_->length())
            return r.fail(fmt::format("{} at {} is off the track (0 to {:.0f})", what, d, track_->length()));
        return true;
    }

    // Index of the first node ahead of distance d.
    int nodeAhead(double d) const { return std::min(nodeCount_ - 1, int(std::floor(d / spacing_)) + 1); }
    // On the ground, without `railHeight_`; callers that need the height of the rails add it
    // themselves.
    Vec3 nodePos(int i) const { return track_->pointAt(i * spacing_); }

    // ---- the level controller and its companions ----

    Json gameController() {
        Json o = object(names::GameController);
        // These values are paths to objects made by other methods of this class, such as `cameras`
        // and `interfaces`. Renaming an object there means changing its path here as well.
        Json gc{{"type", "GameController"},
                {"MainCanves", "/MainCanvas"},
                {"PauseDialogue", "/Panels/PauseDialogue"},
                {"ObjectiveDialouge", "/Panels/ObjectiveDialogue"},
                {"FailDialouge", "/Panels/FailDialogue"},
                {"Toturial", "/Panels/Tutorial"},
                {"Timeee", "/GeneralCanvas/CountdownBox/Countdown"},
                {"Active_Bus_For_CamraView", Json::array()},
                {"Cams_view", Json::array({"/Cameras/FollowCamera", "/Cameras/HighCamera", "/Cameras/ChaseCamera"})},
                {"ClickSound", "click"},
                {"music", "music_loop"},
                {"Help_Dialogue_", "/Panels/HelpDialogue"},
                {"GeneralCanvas", "/GeneralCanvas"}};
        // The controller uses the index of the stored train name in this list, so the order has to
        // be green, red, yellow.
        for (auto* t : kTrainNames) gc["Active_Bus_For_CamraView"].push_back(std::string("/Trains/") + t);
        addComponent(o, gc);
        addComponent(o, Json{{"type", "BroadCasted_Messages"}});
        addComponent(o, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
        // What the objective panel says about each level, from the level sources' "brief".
        Json briefs = Json::array();
        // Adds an entry for each level even when it has no brief, because the reader picks the
        // line by level number. A brief of the wrong type becomes empty here and is reported later
        // by `objectiveSet`.
        for (auto& level : in_.levels)
            briefs.push_back(level.is_object() && level.contains("brief") && level["brief"].is_string()
                                 ? level["brief"].get<std::string>()
                                 : std::string());
        addComponent(o, Json{{"type", "LevelBriefing"}, {"Line", "/Panels/ObjectiveDialogue/Content/Line"}, {"Briefs", briefs}});
        return o;
    }

    Json objectivesManager() {
        Json o = object("LevelObjectivesManager");
        Json m{{"type", "LevelObjectivesManager"}, {"Level_Objectives", Json::array()}, {"ActiveBusArray", Json::array()}};
        // These paths must match the set names given in `objectiveSet`, such as
        // "/Objectives/Level3".
        for (int level = 1; level <= kLevelCount; ++level)
            m["Level_Objectives"].push_back(fmt::format("/Objectives/Level{}", level));
        for (auto* t : kTrainNames) m["ActiveBusArray"].push_back(std::string("/Trains/") + t);
        m["SkyBoxes"] = Json::array({"SkyDay", "SkySunset", "SkyOvercast", "SkyDawn", "SkyDusk", "SkyNight"});
        addComponent(o, m);
        return o;
    }

    Json environment() {
        Json env = object("Environment");
        Json settings = object("RenderSettings");
        addComponent(settings, Json{{"type", "RenderSettings"}, {"skybox", "SkyDay"}});
        addChild(env, settings);
        Json sun = object("Sun");
        sun["rotation"] = vec(50, -35, 0);
        addComponent(sun, Json{{"type", "Light"}});
        addChild(env, sun);
        return env;
    }

    // ---- the world every level shares ----

    bool buildWorld(Json& world) {
        world = object("World");
        Json ground = prop("Ground", "box", Vec3(0, -0.5f, 0), 0, "Grass", Vec3(3000, 1, 3000), false);
        addComponent(ground, Json{{"type", "BoxCollider"}});
        addChild(world, ground);

        // The track: its nodes are the active descendants of this object, so nothing else goes
        // under it.
        Json track = object("Track");
        addComponent(track, Json{{"type", "WayPoints"}, {"isCircular", false}});
        // `WayPoints` numbers its nodes in hierarchy order, so child i becomes node i. The start
        // index written into each car in `trains` depends on this.
        for (int i = 0; i < nodeCount_; ++i) {
            Json n = object(nodeName(i), vec(nodePos(i) + Vec3(0, float(railHeight_), 0)));
            addComponent(n, Json{{"type", "DrawWaypoints"}});
            addChild(track, n);
        }
        addChild(world, track);

        Json rails = object("Rails");
        // One section lies between each pair of neighbouring nodes, centred halfway, so there is
        // one fewer than there are nodes. The length scale takes the model as 10 units long and
        // adds 2 percent of overlap: spacing 4 gives 0.408, or 4.08 units of rail.
        for (int i = 0; i + 1 < nodeCount_; ++i) {
            double mid = (i + 0.5) * spacing_;
            Json s = prop(fmt::format("Rail{:03}", i), "TrackSection", track_->pointAt(mid), track_->headingAt(mid), "",
                          Vec3(1, 1, float(spacing_ / 10.0 * 1.02)), false);
            addChild(rails, s);
        }
        addChild(world, rails);

        std::vector<std::pair<double, double>> keepClear; // stretches of track with no trees beside
        const nlohmann::json* list;
        // The order of the lists below matters. Crossings record their roads, lakes check against
        // those, towns check against roads and lakes, and the trees come last and keep off all of
        // it.
        auto r = reader(worldFile());
        if (!r.list(in_.world, "crossings", list, false)) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            Json c;
            if (!crossing((*list)[i], i, c, keepClear)) return false;
            addChild(world, c);
        }
        if (!r.list(in_.world, "bridges", list, false)) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            Json b;
            if (!bridge((*list)[i], i, b, keepClear)) return false;
            addChild(world, b);
        }
        if (!r.list(in_.world, "lakes", list, false)) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            Json l;
            if (!lake((*list)[i], i, l)) return false;
            addChild(world, l);
        }
        if (!r.list(in_.world, "towns", list, false)) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            Json t;
            if (!town((*list)[i], i, t)) return false;
            addChild(world, t);
        }
        Json scenery;
        if (!buildScenery(scenery, keepClear)) return false;
        addChild(world, scenery);
        addChild(world, levelExtras());
        return true;
    }

    // A road across the track (the RoadCrossing prefab) with one traffic car driving to and fro on
    // its route: "car" names the car's prefab, TrafficCar (holds for the train in its trigger
    // volume) or TrafficCarRay (holds for the train straight ahead in its ray).
    bool crossing(const nlohmann::json& c, size_t index, Json& out, std::vector<std::pair<double, double>>& clear) {
        auto r = reader(fmt::format("{}: crossings[{}]", worldFile(), index));
        std::string name, carPrefab;
        double at = 0, speed = 0, angle = 0, carStart = 0;
        if (!r.text(c, "name", name, fmt::format("Crossing{}", index + 1)) || !r.number(c, "at", at) ||
            !r.number(c, "carSpeed", speed, 6.0) || !r.number(c, "angle", angle, 90.0) ||
            !r.number(c, "carStart", carStart, 0.0) ||
            !r.text(c, "car", carPrefab, "TrafficCar") || !onTrack(r, at, "the crossing"))
            return false;
        if (carPrefab != "TrafficCar" && carPrefab != "TrafficCarRay")
            return r.fail("\"car\" is \"TrafficCar\" or \"TrafficCarRay\"");
        // How far along its first lane the car starts: this sets when it meets the train.
        constexpr double kLane = 110, kLaneStart = -55;
        if (carStart < 0 || carStart > kLane - 5) return r.fail(fmt::format("\"carStart\" is 0 to {}", kLane - 5));
        // Two margins around the same spot: trees stay 15 units of track away on either side,
        // while platforms have to avoid only the 6 nearest the road.
        clear.push_back({at - 15, at + 15});
        busy_.push_back({at - 6, at + 6});
        {
            // The road's direction is the track's heading plus the crossing angle, so 90 lays it
            // square across. It is recorded as 60 units to each side of the track, 120 in all.
            double h = glm::radians(track_->headingAt(at) + angle);
            Vec3 across(float(std::sin(h)), 0, float(std::cos(h)));
            Vec3 centre = track_->pointAt(at);
            roads_.push_back({centre - across * 60.0f, centre + across * 60.0f});
        }
        out = Json::object();
        out["prefab"] = "RoadCrossing";
        out["name"] = name;
        out["position"] = vec(track_->pointAt(at));
        out["rotation"] = yaw(track_->headingAt(at) + angle);
        // The route is found through the crossing's own name, which works because `buildWorld`
        // puts the crossing directly under "World".
        Json car{{"PathMover", {{"pathContainer", "/World/" + name + "/TrafficRoute"}, {"speed", round3(speed)}}}};
        if (c.contains("carComponents")) {
            // Further settings of the car's components, by type, as prefab overrides.
            if (!c["carComponents"].is_object()) return r.fail("\"carComponents\" must map component types to fields");
            // Applied after the route and speed were set, so a "PathMover" entry here can replace
            // either. The values go through text because the source and the output use different
            // JSON types.
            for (auto& [type, fields] : c["carComponents"].items())
                for (auto& [k, v] : fields.items()) car[type][k] = Json::parse(v.dump());
        }
        // The car starts on its first lane, `carStart` from the route's end, heading for its first
        // point across the track.
        Json carObj{{"prefab", carPrefab}, {"name", "TrafficCar"}, {"position", vec(1.9, 1.3, kLaneStart + carStart)}};
        carObj["overrides"]["."] = car;
        out["children"] = Json::array({carObj});
        return true;
    }

    // A bridge (the RiverBridge prefab, 50 units long) over a river lying across the track. The
    // bridge is straight, so the track under it must be too.
    bool bridge(const nlohmann::json& b, size_t index, Json& out, std::vector<std::pair<double, double>>& clear) {
        constexpr double kHalf = 25, kStraight = 0.5;
        auto r = reader(fmt::format("{}: bridges[{}]", worldFile(), index));
        std::string name;
        double at = 0;
        if (!r.text(b, "name", name, fmt::format("Bridge{}", index + 1)) || !r.number(b, "at", at) ||
            !onTrack(r, at - kHalf, "the bridge's start") || !onTrack(r, at + kHalf, "the bridge's end"))
            return false;
        // The chord between the bridge's ends. Both ends were checked above, so a bridge needs at
        // least 25 units of track on each side of its middle.
        Vec3 a = track_->pointAt(at - kHalf), e = track_->pointAt(at + kHalf);
        Vec3 dir = glm::normalize(e - a);
        for (double d = at - kHalf; d <= at + kHalf; d += 2.5) {
            // Removing the part along the chord leaves the sideways deviation. With the chord
            // along +Z, a point at x 0.6 and z 10 keeps 0.6, which is over the 0.5 allowed.
            Vec3 p = track_->pointAt(d) - a;
            if (glm::length(p - dir * glm::dot(p, dir)) > kStraight)
                return r.fail(fmt::format("the track bends under the bridge at {} (a bridge needs 50 straight units)", at));
        }
        // The bridge's 50 units plus a margin: trees stay 10 units clear of each end and platforms
        // 2.
        clear.push_back({at - kHalf - 10, at + kHalf + 10});
        busy_.push_back({at - kHalf - 2, at + kHalf + 2});
        out = Json::object();
        out["prefab"] = "RiverBridge";
        out["name"] = name;
        // Position and heading come from the chord, not from the curve at the middle, so the
        // straight model meets the track at both ends.
        out["position"] = vec((a + e) * 0.5f);
        out["rotation"] = yaw(glm::degrees(std::atan2(double(dir.x), double(dir.z))));
        return true;
    }

    // ---- ground taken by lakes and houses ----

    static double segmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
        Vec3 ab = b - a;
        // Clamping t keeps the nearest point between the ends. The division needs a and b to
        // differ, which holds for roads, since their ends are 120 units apart.
        float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        Vec3 q = a + ab * t;
        return std::hypot(double(p.x - q.x), double(p.z - q.z));
    }

    // How far a rectangle keeps from the track and the roads (the smallest gap over its outline).
    double gapToTrackAndRoads(const Area& a) const {
        double gap = 1e9;
        // The track is represented by its nodes and each road by 25 points 5 units apart, so the
        // result is a distance to these points rather than to a continuous line.
        for (int i = 0; i < nodeCount_; ++i) gap = std::min(gap, a.distance(nodePos(i)));
        for (auto& [p, q] : roads_)
            for (int k = 0; k <= 24; ++k) gap = std::min(gap, a.distance(p + (q - p) * (float(k) / 24.0f)));
        return gap;
    }

    // Tests a single point against the recorded rectangles. A caller placing something wide has to
    // put its own size into `margin`, as `town` does with the larger side of a house.
    bool takenGround(const Vec3& p, double margin) const {
        for (auto& a : areas_)
            if (a.distance(p) < margin) return true;
        return false;
    }

    // Water beside the line (the same surface as under the bridges, named "waterPlane", so
    // touching it fails the level): "side" is the offset of its centre to the right of the track.
    bool lake(const nlohmann::json& l, size_t index, Json& out) {
        auto r = reader(fmt::format("{}: lakes[{}]", worldFile(), index));
        std::string name;
        double at = 0, side = 0, length = 0, width = 0;
        if (!r.text(l, "name", name, fmt::format("Lake{}", index + 1)) || !r.number(l, "at", at) ||
            !r.number(l, "side", side) || !r.number(l, "length", length, 80.0) || !r.number(l, "width", width, 30.0) ||
            !onTrack(r, at, "the lake"))
            return false;
        if (length < 10 || width < 10) return r.fail("a lake is at least 10 by 10 units");
        // The half sizes include the 3 units of shore around the water, and the area takes the
        // track's heading at this one distance.
        Area area{track_->sideAt(at, side), track_->headingAt(at), width / 2 + 3, length / 2 + 3};
        // A lake 30 wide on straight track has a half width of 18 with its shore. Centred 40 to
        // the side it leaves 22 units and passes; centred 30 to the side it leaves 12 and is
        // refused.
        double gap = gapToTrackAndRoads(area);
        // Platforms and station houses stand up to 15 units beside the track.
        if (gap < 16)
            return r.fail(fmt::format(
                "the lake's shore comes within {:.1f} units of the track or a road (16 at least, clear of the platforms)",
                gap));
        // Recorded once the lake is accepted, so that houses and trees built later stay off it.
        areas_.push_back(area);
        out = object(name, vec(area.centre));
        out["rotation"] = yaw(area.heading);
        // The shore lies at 0.02 and the water at 0.04. Surfaces at the same height would flicker
        // through each other.
        addChild(out, prop("Shore", "plane", Vec3(0, 0.02f, 0), 0, "Dirt", Vec3(float(width + 6), 1, float(length + 6)), false));
        Json water = prop(names::Water, "plane", Vec3(0, 0.04f, 0), 0, "Water", Vec3(float(width), 1, float(length)), false);
        // The collision box is centred at 0.05 and 1.1 high, so it runs from 0.5 below the surface
        // object's origin to 0.6 above it.
        addComponent(water, Json{{"type", "BoxCollider"}, {"center", vec(0, 0.05, 0)}, {"size", vec(1, 1.1, 1)}});
        addComponent(water, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
        addComponent(water, Json{{"type", "TrafficCollision"}, {"crashSound", "crash"}});
        addChild(out, water);
        // Stones along the shore.
        Lcg rng{uint32_t(index * 7919 + 17)};
        Json stones = object("Stones");
        for (int i = 0; i < 10; ++i) {
            double u = rng.range(-0.5, 0.5), edge = rng.next() < 0.5 ? -1 : 1;
            // About six stones in ten go along the long sides and the rest along the two ends.
            // Both kinds sit 1.2 units outside the water, within the 3 units of shore.
            bool alongSide = rng.next() < 0.6;
            Vec3 p = alongSide ? Vec3(float(edge * (width / 2 + 1.2)), 0.2f, float(u * length))
                               : Vec3(float(u * width), 0.2f, float(edge * (length / 2 + 1.2)));
            double size = rng.range(0.6, 1.5);
            addChild(stones, prop(fmt::format("Stone{}", i), "sphere", p, rng.range(0, 360), "Rock",
                                  Vec3(float(size * 1.4), float(size * 0.6), float(size))));
        }
        addChild(out, stones);
        return true;
    }

    // Houses beside the line in one to three rows: "side" is "left" or "right", "length" the stretch
    // of track they line. Houses that would stand on the track, a road or a lake are left out.
    bool town(const nlohmann::json& t, size_t index, Json& out) {
        auto r = reader(fmt::format("{}: towns[{}]", worldFile(), index));
        std::string name, side;
        double at = 0, length = 0, rows = 0, seed = 0;
        if (!r.text(t, "name", name, fmt::format("Town{}", index + 1)) || !r.number(t, "at", at) ||
            !r.text(t, "side", side, "right") || !r.number(t, "length", length, 120.0) || !r.number(t, "rows", rows, 2.0) ||
            !r.number(t, "seed", seed, double(index + 1)) || !onTrack(r, at, "the town"))
            return false;
        if (side != "left" && side != "right") return r.fail("\"side\" is \"left\" or \"right\"");
        // A fraction is allowed but cut off by the loop below, so 2.9 builds two rows.
        if (rows < 1 || rows > 3) return r.fail("\"rows\" is 1 to 3");
        static const char* kWalls[] = {"#f1e6cf", "#e8d2b0", "#d9c3a5", "#f3f0e8", "#e4b99a", "#cfd8dc"};
        static const char* kRoofs[] = {"#c2553f", "#8d4b3a", "#5d6d7e", "#a0522d", "#6b4f3f"};
        const double sign = side == "right" ? 1 : -1;
        Lcg rng{uint32_t(seed * 7919 + 3)};
        out = object(name);
        int built = 0;
        for (int row = 0; row < int(rows); ++row) {
            // One try every 15 units, both ends included: the default length of 120 gives 9 places
            // in each row.
            for (double d = at - length / 2; d <= at + length / 2; d += 15) {
                // The five draws of size and place come before the tests, and the two colours are
                // drawn only for a house that is built. A refused place therefore changes the look
                // of those after it, though equal sources still give equal towns.
                double w = rng.range(7, 10), deep = rng.range(7, 9), high = rng.range(3.5, 6);
                // Rows stand about 24, 39 and 54 units out, each house shifted by up to 1.5. The
                // sign puts the town on the left or right.
                double offset = sign * (24 + row * 15 + rng.range(-1.5, 1.5));
                double along = d + rng.range(-2, 2);
                if (along < 0 || along > track_->length()) continue;
                // On the right of a track heading 0 the house turns to -90, so its local +Z, the
                // side with the door, points along -X back at the line.
                double heading = track_->headingAt(along) + (sign > 0 ? -90 : 90); // its front faces the line
                Area foot{track_->sideAt(along, offset), heading, w / 2 + 1, deep / 2 + 1};
                // The first test measures from the house's outline with a 1 unit rim. The second
                // measures from its centre to other rectangles, so the larger side of the house
                // serves as the distance to keep.
                if (gapToTrackAndRoads(foot) < 8 || takenGround(foot.centre, std::max(w, deep))) continue;
                areas_.push_back(foot);
                Json house = object(fmt::format("House{}", built), vec(foot.centre));
                house["rotation"] = yaw(heading);
                Json walls = prop("Walls", "box", Vec3(0, float(high / 2), 0), 0, "Walls", Vec3(float(w), float(high), float(deep)));
                // A draw is below 1, so the product is below 6 and the index runs from 0 to 5; the
                // modulo only guards the bound.
                walls["components"][0]["color"] = kWalls[int(rng.next() * 6) % 6];
                addChild(house, walls);
                // The prism is turned by 90 degrees inside the house, so its first scale value
                // covers the depth and its third the width. Both are 0.8 larger than the walls, an
                // overhang of 0.4 on each side.
                Json roof = prop("Roof", "prism", Vec3(0, float(high + 1), 0), 90, "Roof",
                                 Vec3(float(deep + 0.8), 2, float(w + 0.8)));
                roof["components"][0]["color"] = kRoofs[int(rng.next() * 5) % 5];
                addChild(house, roof);
                addChild(house, prop("Door", "box", Vec3(0, 1.1f, float(deep / 2 + 0.03)), 0, "Door", Vec3(1.2f, 2.2f, 0.1f)));
                for (int k = -1; k <= 1; k += 2)
                    addChild(house, prop(k < 0 ? "WindowL" : "WindowR", "box",
                                         Vec3(float(k * w * 0.3), float(high * 0.6), float(deep / 2 + 0.03)), 0, "Glass",
                                         Vec3(1.4f, 1.1f, 0.1f), false));
                addChild(out, house);
                ++built;
            }
        }
        // An empty town is treated as a mistake in the source, while losing some of the houses is
        // not.
        if (built == 0) return r.fail("no house of the town finds room beside the track");
        return true;
    }

    // A goods yard beside the line ahead of the start; its parked wagons (the second child of its
    // first child) stand there only in the levels the level-specific switch names.
    Json levelExtras() {
        Json extras = object("LevelExtras");
        addComponent(extras, Json{{"type", "enableComponent"}});
        Json yard = object("Yard");
        Json sheds = object("Sheds");
        // With the default start of 30 the shed stands at 85 and the wagons at 95, 107.5 and 120.
        // Their negative side offsets put them on the left of the line.
        double d0 = trainStart_ + 55;
        addChild(sheds, prop("Shed", "box", track_->sideAt(d0, -20) + Vec3(0, 2.5f, 0), track_->headingAt(d0), "Walls",
                             Vec3(8, 5, 16)));
        addChild(sheds, prop("ShedRoof", "prism", track_->sideAt(d0, -20) + Vec3(0, 5.8f, 0), track_->headingAt(d0) + 90,
                             "Roof", Vec3(17, 1.6f, 9)));
        // The sheds have to be added before the wagons: `enableComponent` takes the second child
        // of the yard and would otherwise switch the sheds.
        addChild(yard, sheds);
        Json wagons = object("Wagons");
        for (int i = 0; i < 3; ++i) {
            double d = d0 + 10 + i * 12.5;
            addChild(wagons, prop(fmt::format("Wagon{}", i), "Coach", track_->sideAt(d, -11) + Vec3(0, float(railHeight_), 0),
                                  track_->headingAt(d), i == 1 ? "TrainRed" : "TrainDark"));
            // A length scale of 1.25 on the 10 unit section gives 12.5, the step between wagons,
            // so the siding has no gaps.
            addChild(wagons, prop(fmt::format("Siding{}", i), "TrackSection", track_->sideAt(d, -11), track_->headingAt(d), "",
                                  Vec3(1, 1, 1.25f), false));
        }
        addChild(yard, wagons);
        addChild(extras, yard);
        return extras;
    }

    bool buildScenery(Json& out, const std::vector<std::pair<double, double>>& clear) {
        auto r = reader(worldFile() + ": scenery");
        const auto& s = in_.world.contains("scenery") ? in_.world["scenery"] : nlohmann::json::object();
        double seed = 0, trees = 0, band = 0;
        if (!r.number(s, "seed", seed, 7.0) || !r.number(s, "trees", trees, 200.0) || !r.number(s, "band", band, 70.0))
            return false;
        out = object("Scenery");
        Lcg rng{uint32_t(seed)};
        static const char* kinds[] = {"TreePine", "TreeRound", "Bush"};
        int placed = 0;
        // Limits the search to 20 tries for each tree wanted, 4000 for the default 200. On crowded
        // ground the loop ends with fewer trees, and that isn't reported as an error.
        for (int attempt = 0; placed < int(trees) && attempt < int(trees) * 20; ++attempt) {
            double d = rng.range(0, track_->length());
            double side = rng.range(9, band) * (rng.next() < 0.5 ? -1 : 1);
            bool blocked = false;
            // Compares the drawn distance along the track with the stretches kept free by
            // crossings and bridges, whatever the offset to the side.
            for (auto& [a, b] : clear) blocked = blocked || (d >= a && d <= b);
            Vec3 p = track_->sideAt(d, side);
            // Keep clear of every part of the track, not only the stretch the point was taken from.
            for (int i = 0; i < nodeCount_ && !blocked; i += 2) blocked = glm::distance(p, nodePos(i)) < 8.0f;
            blocked = blocked || takenGround(p, 4.0);
            for (auto& [a, b] : roads_) blocked = blocked || segmentDistance(p, a, b) < 6.0;
            // Kind, turn and size are drawn even for a blocked spot, so each try uses the same
            // number of draws. Skipping earlier would shift the values of all the later trees.
            const char* kind = kinds[int(rng.next() * 3) % 3];
            double turn = rng.range(0, 360), size = rng.range(0.8, 1.4);
            if (blocked) continue;
            // The number in the name counts trees placed, not tries, so it has no gaps and no
            // repeats.
            addChild(out, prop(fmt::format("{}{}", kind, placed), kind, p, turn, "", Vec3(float(size))));
            ++placed;
        }
        return true;
    }

    // ---- trains ----

    bool startIsStraight() {
        // The prefab holds its cars in a straight line behind the locomotive; the track must run
        // straight under them.
        Vec3 root = track_->pointAt(trainStart_);
        double h = glm::radians(track_->headingAt(trainStart_));
        Vec3 forward(float(std::sin(h)), 0, float(std::cos(h)));
        // Compares where the rigid prefab puts each coach with where the track is at that
        // distance. A gap over 0.05 means a bend under the train, and its coaches would start off
        // the rails.
        for (int c = 1; c < kCars; ++c) {
            Vec3 want = root - forward * float(c * carSpacing_);
            if (glm::distance(want, track_->pointAt(trainStart_ - c * carSpacing_)) > 0.05f)
                return reader(worldFile() + ": trains")
                    .fail("the track must run straight under the whole train at its \"start\"");
        }
        return true;
    }

    Json trains() {
        Json all = object("Trains");
        for (int t = 0; t < 3; ++t) {
            Json train;
            train["prefab"] = kTrainPrefabs[t];
            train["name"] = kTrainNames[t];
            // All three trains start inactive; the controller's `ActiveBusOn` switches on the one
            // the player chose.
            train["active"] = false;
            train["position"] = vec(track_->pointAt(trainStart_) + Vec3(0, float(railHeight_), 0));
            train["rotation"] = yaw(track_->headingAt(trainStart_));
            Json ov;
            for (int c = 0; c < kCars; ++c) {
                // Each car gets the first node ahead of its own position. With start 30, car
                // spacing 12.5 and node spacing 4, the locomotive heads for node 8 at 32, the
                // first coach at 17.5 for node 5 at 20, and the second at 5 for node 2 at 8.
                int ahead = nodeAhead(trainStart_ - c * carSpacing_);
                // Target and index have to name the same node: the follower steers at the object
                // but tests its distance to the node at the index.
                ov[kCarNames[c]]["WayPath"] = Json{{"path", "/World/Track"},
                                                   {"objectToMoveTowards", "/World/Track/" + nodeName(ahead)},
                                                   {"currentNodeIndex", ahead}};
            }
            train["overrides"] = ov;
            all["children"].push_back(train);
        }
        return all;
    }

    // A train: the locomotive "Buss" with the camera anchor, and two coaches behind it. Every car
    // follows the track on its own and is tagged as the player's train.
    Json trainPrefab(int t) {
        static const char* materials[] = {"TrainGreen", "TrainRed", "TrainYellow"};
        Json root = object("Train");
        for (int c = 0; c < kCars; ++c) {
            // Coaches sit straight behind the locomotive along local Z, at -12.5 and -25 by
            // default. `startIsStraight` tests the track against this same layout.
            Json car = object(kCarNames[c], vec(0, 0, -c * carSpacing_));
            car["tag"] = names::TrainTag;
            addComponent(car, renderer(c == 0 ? "Locomotive" : "Coach", materials[t]));
            // The speed starts at 0, so the train stands still until something writes a speed into
            // its cars.
            addComponent(car, Json{{"type", "WayPath"}, {"speed", 0}, {"turnSpeed", round3(turnSpeed_)}});
            // Kinematic and without gravity, because the follower sets the position itself and
            // physics must not move the car as well.
            addComponent(car, Json{{"type", "RigidBody"}, {"isKinematic", true}, {"useGravity", false}});
            // The body starts half a unit above the rails, clear of the ground and of water under a bridge.
            addComponent(car, Json{{"type", "BoxCollider"}, {"center", vec(0, 2.45, 0)}, {"size", vec(3.2, 3.9, 11)}});
            // Only the locomotive gets the sound source and the camera anchor, so a train has a
            // single anchor to find by tag.
            if (c == 0) {
                addComponent(car, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
                Json anchor = object("CamAnchor", vec(0, 8.5, 4));
                anchor["tag"] = names::CameraAnchorTag;
                addChild(car, anchor);
            }
            addChild(root, car);
        }
        Json doc;
        doc["comment"] = "Generated by tools/level_builder (the car spacing comes from assets/levels/world.json).";
        doc["objects"] = Json::array({root});
        return doc;
    }

    // ---- objective sets ----

    bool objectiveSets(Json& out) {
        out = object("Objectives");
        for (int level = 1; level <= kLevelCount; ++level) {
            Json set;
            if (!objectiveSet(level, set)) return false;
            addChild(out, set);
        }
        return true;
    }

    // Works in three passes. The names are gathered first, so that a station may refer to one
    // further down; then markers, platforms and stops are made; last they are put together, once
    // it is known which marker belongs inside which stop.
    bool objectiveSet(int level, Json& set) {
        const nlohmann::json& src = in_.levels[size_t(level - 1)];
        auto r = reader(levelFile(level));
        set = object(fmt::format("Level{}", level));
        set["active"] = false;
        if (!src.is_object()) return r.fail("expected an object");
        const nlohmann::json* stations;
        std::string brief; // written by gameController(); checked here with the rest of the file
        if (!r.list(src, "stations", stations, true) || !r.text(src, "brief", brief, "")) return false;
        if (stations->empty()) return r.fail("a level needs at least one station");
        // Hides the namespace of the same name, yet `names::GameController` further down still
        // resolves, because the lookup before `::` ignores variables.
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (size_t i = 0; i < stations->size(); ++i) {
            auto sr = reader(fmt::format("{}: stations[{}]", levelFile(level), i));
            std::string n;
            if (!sr.text((*stations)[i], "name", n)) return false;
            // Names have to be unique because markers, stops and "next" refer to each other by
            // name and by paths made from it.
            if (!seen.insert(n).second) return sr.fail("two stations are named \"" + n + "\"");
            names.push_back(n);
        }
        std::string setPath = fmt::format("/Objectives/Level{}", level);
        const nlohmann::json* extra;
        if (!r.list(src, "objects", extra, false)) return false;
        // Gathered separately because "next" may name one of these objects as well as a station.
        std::set<std::string> extraNames;
        for (auto& e : *extra)
            if (e.is_object() && e.contains("name") && e["name"].is_string()) extraNames.insert(e["name"].get<std::string>());
        // Markers, platforms and stops, assembled below once every stop has taken the marker it
        // hands on to.
        std::vector<Json> markers(stations->size()), platforms(stations->size()), stops;
        std::vector<int> heldBy(stations->size(), -1); // index of the stop a marker is nested in
        for (size_t i = 0; i < stations->size(); ++i) {
            const auto& st = (*stations)[i];
            auto sr = reader(fmt::format("{}: stations[{}]", levelFile(level), i));
            double at = 0;
            std::string kind, side, next;
            bool last = false;
            // The defaults form a simple chain. For stations A, B and C, A leads to B, B to C, and
            // C has an empty "next" and counts as the last one.
            if (!sr.number(st, "at", at) || !onTrack(sr, at, "the station") || !sr.text(st, "kind", kind, "pickup") ||
                !sr.text(st, "platform", side, "right") ||
                !sr.text(st, "next", next, i + 1 < stations->size() ? names[i + 1] : "") ||
                !sr.flag(st, "last", last, i + 1 == stations->size()))
                return false;
            if (kind != "pickup" && kind != "Drop") return sr.fail("\"kind\" is \"pickup\" or \"Drop\"");
            if (side != "left" && side != "right" && side != "none")
                return sr.fail("\"platform\" is \"left\", \"right\" or \"none\"");
            if (!next.empty() && !seen.count(next) && !extraNames.count(next))
                return sr.fail("\"next\" names no station or object of this level: \"" + next + "\"");
            std::string nextTarget = next.empty() ? "" : setPath + "/" + next;
            if (st.contains("stop")) {
                // The marker hands on to its stop, which holds the next marker: that one appears
                // with the stop.
                if (side == "none") return sr.fail("a stop needs a platform");
                stations::StopSite site;
                site.where = fmt::format("{}: stations[{}]: stop", levelFile(level), i);
                site.station = names[i];
                site.path = setPath + "/Stop" + names[i];
                site.origin = track_->pointAt(at);
                // The left side is the right side turned half round. The platform further down
                // uses the same rule, and the two must agree for the stop to line up with it.
                site.heading = track_->headingAt(at) + (side == "right" ? 0 : 180);
                site.left = side == "left";
                site.railHeight = railHeight_;
                site.level = level;
                // Gives a full path for a name known in this level and an empty string for any
                // other. It captures local variables by reference, so it may be called only while
                // this function runs.
                site.objectPath = [&](const std::string& n) {
                    return seen.count(n) || extraNames.count(n) ? setPath + "/" + n : std::string();
                };
                stations::BuiltStop built;
                if (!stations::buildStop(st["stop"], site, built, error_)) return false;
                // A drop group that activates the next marker itself leaves it waiting in the set.
                const std::string handed = dropTarget(st["stop"], level);
                // The two ways of naming the following station must agree. If A's drop group
                // activates C while its "next" says B, the build stops here.
                if (seen.count(handed) && handed != next)
                    return sr.fail("the drop group hands on to \"" + handed + "\" but the station's next is \"" + next +
                                   "\": the chain would skip or double a station");
                if (seen.count(next) && handed != next) {
                    // The search can't miss, since `next` was just found in `seen`. The first
                    // station can't be nested, because its marker must be there from the start,
                    // and no marker can sit in two stops.
                    size_t held = size_t(std::find(names.begin(), names.end(), next) - names.begin());
                    if (heldBy[held] >= 0 || held == 0)
                        return sr.fail("\"" + next + "\" is already handed on to by another stop or starts the level");
                    // The current size is the index this stop will have once it is pushed below,
                    // so this line has to come before that push.
                    heldBy[held] = int(stops.size());
                }
                // The marker now leads to the stop instead of to the next marker.
                nextTarget = site.path;
                if (!built.crowd.is_null()) markers[i]["children"] = built.crowd;
                stops.push_back(std::move(built.stop));
            }
            Json& marker = markers[i];
            marker["prefab"] = "StationMarker";
            marker["name"] = names[i];
            marker["position"] = vec(track_->pointAt(at) + Vec3(0, float(railHeight_), 0));
            marker["rotation"] = yaw(track_->headingAt(at));
            // Only the first marker is active at the start; the others wait to be activated in
            // turn.
            if (i > 0) marker["active"] = false;
            // An empty target is written as null, not as an empty path.
            Json lo{{"NextTarget", nextTarget.empty() ? Json(nullptr) : Json(nextTarget)},
                    {"isLatTraget", last},
                    {"Game_Controller", std::string("/") + names::GameController},
                    {"Enum_Vlaue", kind}};
            marker["overrides"]["."]["LevelObjectives"] = lo;
            if (last) marker["overrides"]["."]["MeshRenderer"] = Json{{"material", "MarkerFinal"}};
            if (marker.contains("children")) {
                // Keep the instance's keys in the usual order: children last.
                Json kids = marker["children"];
                // Assigning to an existing key would keep its old place in the ordered object, so
                // it is erased first and then added again at the end.
                marker.erase("children");
                marker["children"] = std::move(kids);
            }
            if (side != "none") {
                constexpr double kHalfPlatform = 20;
                // An overlap test between the platform's 40 units and each taken stretch. A
                // platform at 120 covers 100 to 140, so a crossing at 100, taking 94 to 106,
                // refuses it. `buildWorld` must have run first, or the list would be empty.
                for (auto& [a, b] : busy_)
                    if (at + kHalfPlatform > a && at - kHalfPlatform < b)
                        return sr.fail(fmt::format("the platform at {} would stand on a crossing or bridge ({:.0f} to {:.0f})",
                                                   at, a, b));
                Json platform;
                platform["prefab"] = "StationPlatform";
                platform["name"] = "Platform" + names[i];
                platform["position"] = vec(track_->pointAt(at));
                platform["rotation"] = yaw(track_->headingAt(at) + (side == "right" ? 0 : 180));
                platforms[i] = std::move(platform);
            }
        }
        for (size_t i = 0; i < markers.size(); ++i) {
            if (heldBy[i] < 0) {
                addChild(set, std::move(markers[i]));
            } else {
                // Active inside its stop, so it shows the moment the stop does.
                markers[i].erase("active");
                addChild(stops[size_t(heldBy[i])], std::move(markers[i]));
            }
            if (!platforms[i].is_null()) addChild(set, std::move(platforms[i]));
        }
        // Stops go in last because the loop above still puts markers into them; a stop moved into
        // the set earlier would miss its marker.
        for (auto& st : stops) addChild(set, std::move(st));
        for (size_t i = 0; i < extra->size(); ++i) {
            Json e;
            if (!placedObject((*extra)[i], fmt::format("{}: objects[{}]", levelFile(level), i), e)) return false;
            addChild(set, e);
        }
        return true;
    }

    // The name a stop's DropObjective activates in this level, or "".
    static std::string dropTarget(const nlohmann::json& stop, int level) {
        // Anything other than a stop with a "DropObjective" group and a "nexttarget" gives an
        // empty name, meaning the stop does not activate the next marker itself.
        if (!stop.is_object() || !stop.contains("nexttarget") || stop.value("drop", "") != "DropObjective") return "";
        const auto& t = stop["nexttarget"];
        if (t.is_string()) return t.get<std::string>();
        // A list holds one target per level, counted from `FirstChainLevel`, which reads entry 0.
        // Earlier levels give a negative index and, like levels past the list's end, an empty
        // name.
        const int index = level - stations::FirstChainLevel;
        if (t.is_array() && index >= 0 && size_t(index) < t.size() && t[size_t(index)].is_string())
            return t[size_t(index)].get<std::string>();
        return "";
    }

    // Another object of a set, copied as written; "at" (distance) and "side" (offset to the right)
    // place it beside the track.
    bool placedObject(const nlohmann::json& src, const std::string& where, Json& out) {
        auto r = reader(where);
        if (!src.is_object() || !src.contains("name")) return r.fail("an object needs a \"name\"");
        out = Json::parse(src.dump());
        // Without "at" the object keeps the position it was written with.
        if (src.contains("at")) {
            double at = 0, side = 0, up = 0;
            if (!r.number(src, "at", at) || !onTrack(r, at, "the object") || !r.number(src, "side", side, 0.0) ||
                !r.number(src, "up", up, 0.0))
                return false;
            // These keys are instructions to the builder and are replaced by the position. Erasing
            // a key that isn't there does nothing.
            out.erase("at");
            out.erase("side");
            out.erase("up");
            out["position"] = vec(track_->sideAt(at, side) + Vec3(0, float(up), 0));
            // A rotation in the source wins; otherwise the object faces along the track.
            if (!src.contains("rotation")) out["rotation"] = yaw(track_->headingAt(at));
        }
        return true;
    }

    // ---- cameras and interfaces ----

    Json cameras() {
        Json all = object("Cameras");
        Vec3 start = track_->pointAt(trainStart_);
        double heading = track_->headingAt(trainStart_);
        Vec3 behind = track_->pointAt(trainStart_ - 14) + Vec3(0, 6, 0);
        // The three driving views differ only in name, activity and follow component. The active
        // one has to be first in the controller's view list, since the controller starts with its
        // index at 0.
        auto cam = [&](const std::string& name, bool active, Json follow) {
            Json c = object(name, vec(behind));
            c["tag"] = names::MainCameraTag;
            c["rotation"] = yaw(heading);
            if (!active) c["active"] = false;
            addComponent(c, Json{{"type", "Camera"}, {"fieldOfView", 60}});
            addComponent(c, std::move(follow));
            addComponent(c, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
            addComponent(c, Json{{"type", "AudioListener"}});
            return c;
        };
        // The train is 37 units long (three cars 12.5 apart): the views stand behind the last
        // coach or above the locomotive, never inside a coach.
        // (The follow camera keeps the anchor's height; its drag moves it up and down.)
        addChild(all, cam("FollowCamera", true, Json{{"type", "SmoothFollowOld"}, {"distance", 38}}));
        addChild(all, cam("HighCamera", false,
                          Json{{"type", "SmoothFollow"}, {"distance", 34}, {"height", 24}, {"heightDamping", 2}}));
        addChild(all, cam("ChaseCamera", false,
                          Json{{"type", "SmoothFollow"}, {"distance", 4}, {"height", 4.2}, {"rotationDamping", 5}}));
        // The map: high above the train, turning with it, drawn over the corner of the view.
        Json map = object("MapCamera", vec(start + Vec3(0, 120, 0)));
        map["rotation"] = vec(90, heading, 0);
        // The rectangle is given as fractions of the screen, start and then size: 0.76 + 0.22 and
        // 0.70 + 0.28 both end at 0.98, just short of the edges. Clearing depth alone leaves the
        // picture around and beneath it in place.
        addComponent(map, Json{{"type", "Camera"},
                               {"depth", 5},
                               {"rect", Json::array({0.76, 0.70, 0.22, 0.28})},
                               {"fieldOfView", 60},
                               {"clearFlags", "DepthOnly"}});
        addComponent(map, Json{{"type", "SmoothFollow"}, {"distance", 1}, {"height", 110}, {"rotationDamping", 2}});
        addChild(all, map);
        return all;
    }

    std::vector<Json> interfaces() {
        std::vector<Json> out;
        // The driving HUD waits for the objective panel's OK (which shows it): at a first play the
        // controller leaves it as the scene has it, and the tutorial and objective panel should
        // not open over a HUD already in use.
        Json main{{"prefab", "HudMain"}, {"name", "MainCanvas"}, {"active", false}};
        main["overrides"] = Json::object();
        // Makes the override that lets a button call one operation on the level controller.
        // `Json::array` keeps the single handler a list, and `op` has to match an operation the
        // controller offers.
        auto bind = [](const char* op) {
            return Json{{"Button", {{"onClick", Json::array({{{"target", std::string("/") + names::GameController},
                                                                {"op", op}}})}}}};
        };
        main["overrides"]["PauseButton"] = bind("PauseBtn");
        main["overrides"]["HelpButton"] = bind("Help_Dialogue");
        main["overrides"]["CameraButton"] = bind("switchcamra");
        Json throttle;
        throttle["SliderController"] = Json{{"AllTrain", Json::array()}};
        for (auto* t : kTrainNames) throttle["SliderController"]["AllTrain"].push_back(std::string("/Trains/") + t);
        main["overrides"]["Throttle"] = throttle;
        // These paths point at buttons and panels in two of the prefabs placed here, so they
        // depend on the instance names "MainCanvas" and "Panels".
        main["overrides"]["Throttle"]["DriveKeys"] = Json{{"pauseButton", "/MainCanvas/PauseButton"},
                                                          {"resumeButton", "/Panels/PauseDialogue/Box/ResumeButton"},
                                                          {"pausePanel", "/Panels/PauseDialogue"},
                                                          {"helpPanel", "/Panels/HelpDialogue"},
                                                          {"helpOkButton", "/Panels/HelpDialogue/Box/OkButton"}};
        out.push_back(main);
        out.push_back(Json{{"prefab", "HudGeneral"}, {"name", "GeneralCanvas"}});
        // The strip that level-ending stops slide in; found by its name "ObjectiveStrip".
        out.push_back(Json{{"prefab", "ObjectiveStrip"}, {"name", "StripCanvas"}});
        Json panels{{"prefab", "PlayPanels"}, {"name", "Panels"}};
        // Writes into `panels` by reference. The push below stores a copy, so all bindings have to
        // be made before it.
        auto bindAt = [&](const char* path, const char* op) {
            panels["overrides"][path] = bind(op);
        };
        bindAt("Tutorial/Box/CloseButton", "TutorialCancel_Button_Click");
        bindAt("ObjectiveDialogue/OkButton", "ObjectiveDialogueOk_Button_Click");
        bindAt("PauseDialogue/Box/ResumeButton", "ResumeBtn");
        bindAt("PauseDialogue/Box/RestartButton", "RestartBtn");
        bindAt("PauseDialogue/Box/HomeButton", "HomeBtn");
        bindAt("HelpDialogue/Box/OkButton", "Help_Ok_Button_Click");
        out.push_back(panels);
        // The log console (off unless debug.console) and the screenshot key.
        out.push_back(Json{{"prefab", "LogConsole"}, {"name", "LogConsole"}});
        return out;
    }
};

// ---- output text ----

void writeNumber(std::string& out, const Json& v) {
    // Whole numbers skip the rounding and are written exactly.
    if (v.is_number_integer() || v.is_number_unsigned()) {
        out += v.dump();
        return;
    }
    double d = round3(v.get<double>());
    // A double without a fraction is written without a decimal point, 4.0 as "4", while 0.408
    // stays "0.408". The size limit keeps the cast within the range of `long long`.
    if (d == std::floor(d) && std::abs(d) < 1e15) out += fmt::format("{}", static_cast<long long>(d));
    else out += fmt::format("{}", d);
}

// One line, the way the multi-line form would write it without the breaks.
void writeInline(std::string& out, const Json& v) {
    if (v.is_object()) {
        out += "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            // Passing the key through the JSON library adds the quotes and escapes special
            // characters.
            out += Json(it.key()).dump() + ": ";
            writeInline(out, it.value());
        }
        out += "}";
    } else if (v.is_array()) {
        out += "[";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            writeInline(out, v[i]);
        }
        out += "]";
    } else if (v.is_number()) {
        writeNumber(out, v);
    } else {
        out += v.dump();
    }
}

// An empty list counts as flat.
bool isFlat(const Json& a) {
    for (auto& e : a)
        if (e.is_array() || e.is_object()) return false;
    return true;
}

// Values that fit a line are written on one; lists of plain values always are.
void writeText(std::string& out, const Json& v, int indent, size_t column) {
    // `column` is where the value starts on its line, after the indent and the key. A value of 95
    // characters starting at column 20 would reach 115 and is broken up; at column 10 it reaches
    // 105 and stays on one line.
    constexpr size_t kWidth = 110;
    std::string one;
    // The one-line form is made first, since its length decides the layout. Each nested value is
    // measured again in its turn.
    writeInline(one, v);
    if (!(v.is_object() || v.is_array()) || v.empty() || column + one.size() <= kWidth ||
        (v.is_array() && isFlat(v))) {
        out += one;
        return;
    }
    std::string pad(size_t(indent), ' ');
    if (v.is_object()) {
        out += "{\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            // The separator is written before each entry but the first, so no comma is left after
            // the last one, which JSON forbids.
            if (!first) out += ",\n";
            first = false;
            std::string key = pad + "  " + Json(it.key()).dump() + ": ";
            out += key;
            writeText(out, it.value(), indent + 2, key.size());
        }
        out += "\n" + pad + "}";
    } else {
        out += "[\n";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ",\n";
            out += pad + "  ";
            // A list entry starts right after its indent, so the indent alone is its column; an
            // object's entry starts after its key as well.
            writeText(out, v[i], indent + 2, size_t(indent) + 2);
        }
        out += "\n" + pad + "]";
    }
}

} // namespace

bool buildGamePlay(const BuildInput& in, BuildOutput& out, std::string& error) {
    // Needed because `fail` writes only into an empty string: a message left from an earlier run
    // would otherwise hide the new one.
    error.clear();
    GamePlayBuilder b(in, error);
    return b.build(out);
}

// Starts at indent and column 0 and ends the text with one line break.
std::string documentText(const nlohmann::ordered_json& doc) {
    std::string out;
    writeText(out, doc, 0, 0);
    out += "\n";
    return out;
}

} // namespace ws::levels
