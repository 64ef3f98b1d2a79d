/*
 * Builds the scene's objective sets from the level sources, and the manager object that refers to
 * them by path. In each set objectiveSet gathers the station names, then turns every station into
 * a marker with an optional platform and stop, and attaches the pieces last, because a marker's
 * parent is known only once the stops have been read. Ground taken by platforms goes into cx.taken
 * and hand-placed plantings into cx.planted, so a clearance check has to come after these sets are
 * built. The first failure ends the build with false.
 */
#include "tools/content/objectives.h"

#include "game/play/catalogue.h"
#include "game/stations/station_names.h"
#include "tools/content/build_context.h"
#include "tools/content/clearance.h"
#include "tools/content/station_looks.h"
#include "tools/content/stops.h"
#include "tools/content/trains.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace ws::content {

// The paths here are plain text and must match the names objectiveSets gives its objects:
// "Objectives" with "Level1" up to kLevelCount below it. A rename on one side alone breaks the
// link.
Json objectivesManager() {
    Json o = object("LevelObjectivesManager");
    Json m{{"type", "LevelObjectivesManager"},
           {"Level_Objectives", Json::array()},
           {"ActiveBusArray", Json::array()}};
    for (int level = 1; level <= kLevelCount; ++level)
        m["Level_Objectives"].push_back(fmt::format("/Objectives/Level{}", level));
    // Same list and order as hud.cpp writes for the controller and the throttle, so an index means
    // the same train in each.
    for (auto* t : kTrainNames) m["ActiveBusArray"].push_back(std::string("/Trains/") + t);
    m["SkyBoxes"] = Json::array({"SkyDay", "SkySunset", "SkyOvercast", "SkyDawn", "SkyDusk", "SkyNight"});
    addComponent(o, m);
    return o;
}

namespace {

std::string dropTarget(const nlohmann::json& stop, int level);
bool placedObject(BuildContext& cx, const nlohmann::json& src, const std::string& where, int level, Json& out);

// Builds one level's set. `level` counts from 1, so cx.in.levels needs at least that many entries.
// On false, `set` may be half built and cx.taken and cx.planted may already hold entries of this
// level.
bool objectiveSet(BuildContext& cx, int level, Json& set) {
    const nlohmann::json& src = cx.in.levels[size_t(level - 1)];
    auto r = cx.reader(cx.levelFile(level));
    set = object(fmt::format("Level{}", level));
    set["active"] = false;
    if (!src.is_object()) return r.fail("expected an object");
    const nlohmann::json* stations;
    std::string brief; // written by gameController(); checked here with the rest of the file
    if (!r.list(src, "stations", stations, true) || !r.text(src, "brief", brief, "")) return false;
    if (stations->empty()) return r.fail("a level needs at least one station");
    std::vector<std::string> names;
    std::set<std::string> seen;
    // Names are read in a pass of their own because "next" may point forward to a station not yet
    // reached. They must differ, since a name is also the marker's path.
    for (size_t i = 0; i < stations->size(); ++i) {
        auto sr = cx.reader(fmt::format("{}: stations[{}]", cx.levelFile(level), i));
        std::string n;
        if (!sr.text((*stations)[i], "name", n)) return false;
        if (!seen.insert(n).second) return sr.fail("two stations are named \"" + n + "\"");
        names.push_back(n);
    }
    std::string setPath = fmt::format("/Objectives/Level{}", level);
    const nlohmann::json* extra;
    if (!r.list(src, "objects", extra, false)) return false;
    // An entry without a usable name is passed over here; placedObject reports a missing name
    // later.
    std::set<std::string> extraNames;
    for (auto& e : *extra)
        if (e.is_object() && e.contains("name") && e["name"].is_string())
            extraNames.insert(e["name"].get<std::string>());
    // Markers, platforms and stops, assembled below once every stop has taken the marker it
    // hands on to.
    std::vector<Json> markers(stations->size()), platforms(stations->size()), stops;
    std::vector<int> heldBy(stations->size(), -1); // index of the stop a marker is nested in
    for (size_t i = 0; i < stations->size(); ++i) {
        const auto& st = (*stations)[i];
        auto sr = cx.reader(fmt::format("{}: stations[{}]", cx.levelFile(level), i));
        double at = 0;
        std::string kind, side, next;
        bool last = false;
        // Left out, "next" is the following station and "last" is true for the final one. With
        // stations A, B and C, A hands on to B, B to C, and C to nothing.
        if (!sr.number(st, "at", at) || !cx.onTrack(sr, at, "the station") ||
            !sr.text(st, "kind", kind, "pickup") || !sr.text(st, "platform", side, "right") ||
            !sr.text(st, "next", next, i + 1 < stations->size() ? names[i + 1] : "") ||
            !sr.flag(st, "last", last, i + 1 == stations->size()))
            return false;
        std::string style;
        if (!sr.text(st, "style", style, defaultStationStyle(i, i + 1 == stations->size()).name)) return false;
        const StationStyle* look = stationStyle(style);
        if (!look) return sr.fail("\"style\" is \"country\", \"town\" or \"halt\"");
        if (kind != "pickup" && kind != "Drop") return sr.fail("\"kind\" is \"pickup\" or \"Drop\"");
        if (side != "left" && side != "right" && side != "none")
            return sr.fail("\"platform\" is \"left\", \"right\" or \"none\"");
        // An empty "next" passes, and ends up as a null NextTarget below.
        if (!next.empty() && !seen.count(next) && !extraNames.count(next))
            return sr.fail("\"next\" names no station or object of this level: \"" + next + "\"");
        std::string nextTarget = next.empty() ? "" : setPath + "/" + next;
        if (st.contains("stop")) {
            // The marker hands on to its stop, which holds the next marker: that one appears
            // with the stop.
            if (side == "none") return sr.fail("a stop needs a platform");
            StopSite site;
            site.where = fmt::format("{}: stations[{}]: stop", cx.levelFile(level), i);
            site.station = names[i];
            site.path = setPath + "/Stop" + names[i];
            site.origin = cx.track->pointAt(at);
            // A left platform is the right-hand one turned half round: on track heading 30 it gets
            // 210, so its own right side points to the left of the track.
            site.heading = cx.track->headingAt(at) + (side == "right" ? 0 : 180);
            site.left = side == "left";
            site.railHeight = cx.railHeight;
            site.level = level;
            // Gives an empty string for a name this level doesn't have. It refers to locals of
            // this function, so it must not be kept after the call.
            site.objectPath = [&](const std::string& n) {
                return seen.count(n) || extraNames.count(n) ? setPath + "/" + n : std::string();
            };
            BuiltStop built;
            if (!buildStop(st["stop"], site, built, cx.error)) return false;
            // A drop group that activates the next marker itself leaves it waiting in the set.
            const std::string handed = dropTarget(st["stop"], level);
            // `handed` is empty when the stop has no drop group that activates something. A target
            // that is no station of this level isn't checked here.
            if (seen.count(handed) && handed != next)
                return sr.fail("the drop group hands on to \"" + handed + "\" but the station's next is \"" +
                               next + "\": the chain would skip or double a station");
            // The next marker is nested in this stop. It can have one parent only, and the first
            // marker has to stay outside the stops, as nothing would come before it to show it.
            if (seen.count(next) && handed != next) {
                size_t held = size_t(std::find(names.begin(), names.end(), next) - names.begin());
                if (heldBy[held] >= 0 || held == 0)
                    return sr.fail("\"" + next +
                                   "\" is already handed on to by another stop or starts the level");
                // The stop is pushed a few lines below, so the present size is the index it will
                // get. Keep this before the push.
                heldBy[held] = int(stops.size());
            }
            nextTarget = site.path;
            if (!built.crowd.is_null()) markers[i]["children"] = built.crowd;
            stops.push_back(std::move(built.stop));
        }
        Json& marker = markers[i];
        marker["prefab"] = "StationMarker";
        marker["name"] = names[i];
        marker["position"] = vec(cx.track->pointAt(at) + Vec3(0, float(cx.railHeight), 0));
        marker["rotation"] = yaw(cx.track->headingAt(at));
        // The first marker alone starts active; the others wait until something hands on to them.
        if (i > 0) marker["active"] = false;
        Json lo{{"NextTarget", nextTarget.empty() ? Json(nullptr) : Json(nextTarget)},
                {"isLatTraget", last},
                {"Game_Controller", std::string("/") + names::GameController},
                {"Enum_Vlaue", kind}};
        marker["overrides"]["."]["LevelObjectives"] = lo;
        // The end of the route reads apart by shape as well as colour: a green diamond over a green
        // gate, where the others hang a gold arrow over a gold gate. That is the last station,
        // whether its marker or its stop ends the level.
        if (last || i + 1 == stations->size()) {
            marker["overrides"]["."]["MeshRenderer"] = Json{{"material", "MarkerFinal"}};
            marker["overrides"]["Beacon"]["MeshRenderer"] =
                Json{{"mesh", "BeaconDiamond"}, {"material", "MarkerBeaconFinal"}};
        }
        if (marker.contains("children")) {
            // Keep the instance's keys in the usual order: children last.
            Json kids = marker["children"];
            marker.erase("children");
            marker["children"] = std::move(kids);
        }
        if (side != "none") {
            constexpr double kHalfPlatform = 20;
            // Stretches that merely touch are allowed: a platform at 100 covers 80 to 120, so a
            // bridge from 120 to 130 passes and one from 119 is refused.
            for (auto& [a, b] : cx.busy)
                if (at + kHalfPlatform > a && at - kHalfPlatform < b)
                    return sr.fail(fmt::format(
                        "the platform at {} would stand on a crossing or bridge ({:.0f} to {:.0f})", at, a, b));
            Json platform;
            platform["prefab"] = "StationPlatform";
            platform["name"] = "Platform" + names[i];
            platform["position"] = vec(cx.track->pointAt(at));
            platform["rotation"] = yaw(cx.track->headingAt(at) + (side == "right" ? 0 : 180));
            // "country" is what the prefab already looks like, so it needs no overrides.
            if (std::string(look->name) != "country")
                platform["overrides"] = Json{{"Platform", {{"MeshRenderer", {{"mesh", look->platform}}}}},
                                             {"StationHouse", {{"MeshRenderer", {{"mesh", look->house}}}}}};
            platforms[i] = std::move(platform);
            // The platform (with its name boards) and the house, for the trees to keep off.
            const double h = cx.track->headingAt(at) + (side == "right" ? 0 : 180);
            const Vec3 o = cx.track->pointAt(at);
            // The platform's own right on the ground: heading 0 gives +x, heading 180 gives -x.
            // With the half turn above, the same offsets serve both sides of the track.
            const Vec3 right(float(std::cos(glm::radians(h))), 0, float(-std::sin(glm::radians(h))));
            const std::string what = fmt::format("Objectives/Level{}/Platform{}", level, names[i]);
            // Across the track the platform takes 2.1 to 6.3 (4.2 either way 2.1) and the house
            // 5.95 to 12.55, measured from the centre line.
            cx.taken.push_back({what, Area{o + right * 4.2f, h, 2.1, 20.1}});
            cx.taken.push_back({what + "'s station house", Area{o + right * 9.25f, h, 3.3, 5.3}});
        }
    }
    // Parents are settled now: -1 hangs a marker directly in the set, another value puts it in
    // that stop. This loop must finish before the stops are moved into the set, or nested markers
    // would be added to emptied values.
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
    for (auto& st : stops) addChild(set, std::move(st));
    for (size_t i = 0; i < extra->size(); ++i) {
        Json e;
        if (!placedObject(cx, (*extra)[i], fmt::format("{}: objects[{}]", cx.levelFile(level), i), level, e))
            return false;
        addChild(set, e);
    }
    return true;
}

// The name a stop's DropObjective activates in this level, or "".
std::string dropTarget(const nlohmann::json& stop, int level) {
    // A stop without a "DropObjective" group gives "", which leaves objectiveSet free to nest the
    // next marker in it.
    if (!stop.is_object() || !stop.contains("nexttarget") || !stop.contains("drop") ||
        !stop["drop"].is_string() || stop["drop"] != "DropObjective")
        return "";
    const auto& t = stop["nexttarget"];
    if (t.is_string()) return t.get<std::string>();
    // An array holds one target per level, beginning at FirstChainLevel: that level reads entry 0,
    // the one after it entry 1. A level before the first or past the end gets "".
    const int index = level - stations::FirstChainLevel;
    if (t.is_array() && index >= 0 && size_t(index) < t.size() && t[size_t(index)].is_string())
        return t[size_t(index)].get<std::string>();
    return "";
}

// Another object of a set, copied as written; "at" (distance) and "side" (offset to the right)
// place it beside the track.
bool placedObject(BuildContext& cx, const nlohmann::json& src, const std::string& where, int level, Json& out) {
    auto r = cx.reader(where);
    if (!src.is_object() || !src.contains("name")) return r.fail("an object needs a \"name\"");
    // A copy by way of text keeps keys this function knows nothing about, so they reach the scene
    // as written.
    out = Json::parse(src.dump());
    if (src.contains("at")) {
        double at = 0, side = 0, up = 0;
        if (!r.number(src, "at", at) || !cx.onTrack(r, at, "the object") || !r.number(src, "side", side, 0.0) ||
            !r.number(src, "up", up, 0.0))
            return false;
        // These three are instructions to the builder and are dropped once used. Without "at" none
        // of them is read, and "position" stays as written.
        out.erase("at");
        out.erase("side");
        out.erase("up");
        out["position"] = vec(cx.track->sideAt(at, side) + Vec3(0, float(up), 0));
        // A rotation written in the source wins over the track's heading.
        if (!src.contains("rotation")) out["rotation"] = yaw(cx.track->headingAt(at));
    }
    // A tree or bush placed by hand keeps off what the builder laid, as the generated ones do.
    const double reach = src.contains("prefab") && src["prefab"].is_string() ? crownReach(src["prefab"]) : 0;
    // Anything that isn't a number counts as 0, so an odd entry can't throw here.
    const auto number = [](const Json& v) { return v.is_number() ? v.get<double>() : 0.0; };
    if (reach > 0 && out.contains("position") && out["position"].is_array() && out["position"].size() == 3) {
        const Json& p = out["position"];
        double scale = 1;
        // The crown spreads sideways, so height is ignored and the wider of x and z counts: scale
        // [2, 5, -3] gives 3, and a reach of 1.5 becomes 4.5. Any scale but an array of three
        // counts as 1.
        if (out.contains("scale") && out["scale"].is_array() && out["scale"].size() == 3)
            scale = std::max(std::abs(number(out["scale"][0])), std::abs(number(out["scale"][2])));
        cx.planted.push_back(
            {where,
             fmt::format("Objectives/Level{}/{}", level,
                         src["name"].is_string() ? src["name"].get<std::string>() : src["name"].dump()),
             Vec3(float(number(p[0])), float(number(p[1])), float(number(p[2]))), reach * scale});
    }
    return true;
}

} // namespace

// Sets are added in level order. When one fails, `out` keeps those built before it and must not be
// used.
bool objectiveSets(BuildContext& cx, Json& out) {
    out = object("Objectives");
    for (int level = 1; level <= kLevelCount; ++level) {
        Json set;
        if (!objectiveSet(cx, level, set)) return false;
        addChild(out, set);
    }
    return true;
}

} // namespace ws::content
