#include "tools/content/world.h"

#include "game/play/catalogue.h"
#include "tools/content/build_context.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ws::content {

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

namespace {

// A road across the track (the RoadCrossing prefab) with one traffic car driving to and fro on
// its route: "car" names the car's prefab, TrafficCar (holds for the train in its trigger
// volume) or TrafficCarRay (holds for the train straight ahead in its ray).
bool crossing(BuildContext& cx, const nlohmann::json& c, size_t index, Json& out,
              std::vector<std::pair<double, double>>& clear) {
    auto r = cx.reader(fmt::format("{}: crossings[{}]", cx.worldFile(), index));
    std::string name, carPrefab;
    double at = 0, speed = 0, angle = 0, carStart = 0;
    if (!r.text(c, "name", name, fmt::format("Crossing{}", index + 1)) || !r.number(c, "at", at) ||
        !r.number(c, "carSpeed", speed, 6.0) || !r.number(c, "angle", angle, 90.0) ||
        !r.number(c, "carStart", carStart, 0.0) || !r.text(c, "car", carPrefab, "TrafficCar") ||
        !cx.onTrack(r, at, "the crossing"))
        return false;
    if (carPrefab != "TrafficCar" && carPrefab != "TrafficCarRay")
        return r.fail("\"car\" is \"TrafficCar\" or \"TrafficCarRay\"");
    // How far along its first lane the car starts: this sets when it meets the train.
    constexpr double kLane = 110, kLaneStart = -55;
    if (carStart < 0 || carStart > kLane - 5) return r.fail(fmt::format("\"carStart\" is 0 to {}", kLane - 5));
    clear.push_back({at - 15, at + 15});
    cx.busy.push_back({at - 6, at + 6});
    {
        double h = glm::radians(cx.track->headingAt(at) + angle);
        Vec3 across(float(std::sin(h)), 0, float(std::cos(h)));
        Vec3 centre = cx.track->pointAt(at);
        cx.roads.push_back({centre - across * 60.0f, centre + across * 60.0f});
        cx.roadNames.push_back(name);
    }
    out = Json::object();
    out["prefab"] = "RoadCrossing";
    out["name"] = name;
    out["position"] = vec(cx.track->pointAt(at));
    out["rotation"] = yaw(cx.track->headingAt(at) + angle);
    Json car{{"PathMover", {{"pathContainer", "/World/" + name + "/TrafficRoute"}, {"speed", round3(speed)}}}};
    if (c.contains("carComponents")) {
        // Further settings of the car's components, by type, as prefab overrides.
        if (!c["carComponents"].is_object())
            return r.fail("\"carComponents\" must map component types to fields");
        for (auto& [type, fields] : c["carComponents"].items())
            for (auto& [k, v] : fields.items()) car[type][k] = Json::parse(v.dump());
    }
    // The car starts on its first lane, `carStart` from the route's end, heading for its first
    // point across the track.
    Json carObj{
        {"prefab", carPrefab}, {"name", "TrafficCar"}, {"position", vec(1.9, 1.3, kLaneStart + carStart)}};
    carObj["overrides"]["."] = car;
    out["children"] = Json::array({carObj});
    return true;
}

// A bridge (the RiverBridge prefab, 50 units long) over a river lying across the track. The
// bridge is straight, so the track under it must be too.
bool bridge(BuildContext& cx, const nlohmann::json& b, size_t index, Json& out,
            std::vector<std::pair<double, double>>& clear) {
    constexpr double kHalf = 25, kStraight = 0.5;
    auto r = cx.reader(fmt::format("{}: bridges[{}]", cx.worldFile(), index));
    std::string name;
    double at = 0;
    if (!r.text(b, "name", name, fmt::format("Bridge{}", index + 1)) || !r.number(b, "at", at) ||
        !cx.onTrack(r, at - kHalf, "the bridge's start") || !cx.onTrack(r, at + kHalf, "the bridge's end"))
        return false;
    Vec3 a = cx.track->pointAt(at - kHalf), e = cx.track->pointAt(at + kHalf);
    Vec3 dir = glm::normalize(e - a);
    for (double d = at - kHalf; d <= at + kHalf; d += 2.5) {
        Vec3 p = cx.track->pointAt(d) - a;
        if (glm::length(p - dir * glm::dot(p, dir)) > kStraight)
            return r.fail(
                fmt::format("the track bends under the bridge at {} (a bridge needs 50 straight units)", at));
    }
    clear.push_back({at - kHalf - 10, at + kHalf + 10});
    cx.busy.push_back({at - kHalf - 2, at + kHalf + 2});
    out = Json::object();
    out["prefab"] = "RiverBridge";
    out["name"] = name;
    out["position"] = vec((a + e) * 0.5f);
    out["rotation"] = yaw(glm::degrees(std::atan2(double(dir.x), double(dir.z))));
    return true;
}

// ---- ground taken by lakes and houses ----

double segmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = b - a;
    float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    Vec3 q = a + ab * t;
    return std::hypot(double(p.x - q.x), double(p.z - q.z));
}

// How far a rectangle keeps from the track and the roads (the smallest gap over its outline).
double gapToTrackAndRoads(const BuildContext& cx, const Area& a) {
    double gap = 1e9;
    for (int i = 0; i < cx.nodeCount; ++i) gap = std::min(gap, a.distance(cx.nodePos(i)));
    for (auto& [p, q] : cx.roads)
        for (int k = 0; k <= 24; ++k) gap = std::min(gap, a.distance(p + (q - p) * (float(k) / 24.0f)));
    return gap;
}

bool takenGround(const BuildContext& cx, const Vec3& p, double margin) {
    for (auto& t : cx.taken)
        if (t.area.distance(p) < margin) return true;
    return false;
}

// Water beside the line (the same surface as under the bridges, named "waterPlane", so
// touching it fails the level): "side" is the offset of its centre to the right of the track.
bool lake(BuildContext& cx, const nlohmann::json& l, size_t index, Json& out) {
    auto r = cx.reader(fmt::format("{}: lakes[{}]", cx.worldFile(), index));
    std::string name;
    double at = 0, side = 0, length = 0, width = 0;
    if (!r.text(l, "name", name, fmt::format("Lake{}", index + 1)) || !r.number(l, "at", at) ||
        !r.number(l, "side", side) || !r.number(l, "length", length, 80.0) ||
        !r.number(l, "width", width, 30.0) || !cx.onTrack(r, at, "the lake"))
        return false;
    if (length < 10 || width < 10) return r.fail("a lake is at least 10 by 10 units");
    Area area{cx.track->sideAt(at, side), cx.track->headingAt(at), width / 2 + 3, length / 2 + 3};
    double gap = gapToTrackAndRoads(cx, area);
    // Platforms and station houses stand up to 15 units beside the track.
    if (gap < 16)
        return r.fail(fmt::format("the lake's shore comes within {:.1f} units of the track or a road (16 at "
                                  "least, clear of the platforms)",
                                  gap));
    cx.taken.push_back({"World/" + name, area, true});
    out = object(name, vec(area.centre));
    out["rotation"] = yaw(area.heading);
    addChild(out, prop("Shore", "plane", Vec3(0, 0.02f, 0), 0, "Dirt",
                       Vec3(float(width + 6), 1, float(length + 6)), false));
    Json water =
        prop(names::Water, "plane", Vec3(0, 0.04f, 0), 0, "Water", Vec3(float(width), 1, float(length)), false);
    addComponent(water, Json{{"type", "BoxCollider"}, {"center", vec(0, 0.05, 0)}, {"size", vec(1, 1.1, 1)}});
    addComponent(water, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
    addComponent(water, Json{{"type", "TrafficCollision"}, {"crashSound", "crash"}});
    addChild(out, water);
    // Stones along the shore.
    Lcg rng{uint32_t(index * 7919 + 17)};
    Json stones = object("Stones");
    for (int i = 0; i < 10; ++i) {
        double u = rng.range(-0.5, 0.5), edge = rng.next() < 0.5 ? -1 : 1;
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
bool town(BuildContext& cx, const nlohmann::json& t, size_t index, Json& out) {
    auto r = cx.reader(fmt::format("{}: towns[{}]", cx.worldFile(), index));
    std::string name, side;
    double at = 0, length = 0, rows = 0, seed = 0;
    if (!r.text(t, "name", name, fmt::format("Town{}", index + 1)) || !r.number(t, "at", at) ||
        !r.text(t, "side", side, "right") || !r.number(t, "length", length, 120.0) ||
        !r.number(t, "rows", rows, 2.0) || !r.number(t, "seed", seed, double(index + 1)) ||
        !cx.onTrack(r, at, "the town"))
        return false;
    if (side != "left" && side != "right") return r.fail("\"side\" is \"left\" or \"right\"");
    if (rows < 1 || rows > 3) return r.fail("\"rows\" is 1 to 3");
    static const char* kWalls[] = {"#f1e6cf", "#e8d2b0", "#d9c3a5", "#f3f0e8", "#e4b99a", "#cfd8dc"};
    static const char* kRoofs[] = {"#c2553f", "#8d4b3a", "#5d6d7e", "#a0522d", "#6b4f3f"};
    const double sign = side == "right" ? 1 : -1;
    Lcg rng{uint32_t(seed * 7919 + 3)};
    out = object(name);
    int built = 0;
    for (int row = 0; row < int(rows); ++row) {
        for (double d = at - length / 2; d <= at + length / 2; d += 15) {
            double w = rng.range(7, 10), deep = rng.range(7, 9), high = rng.range(3.5, 6);
            double offset = sign * (24 + row * 15 + rng.range(-1.5, 1.5));
            double along = d + rng.range(-2, 2);
            if (along < 0 || along > cx.track->length()) continue;
            double heading = cx.track->headingAt(along) + (sign > 0 ? -90 : 90); // its front faces the line
            Area foot{cx.track->sideAt(along, offset), heading, w / 2 + 1, deep / 2 + 1};
            if (gapToTrackAndRoads(cx, foot) < 8 || takenGround(cx, foot.centre, std::max(w, deep))) continue;
            cx.taken.push_back({fmt::format("World/{}/House{}", name, built), foot});
            Json house = object(fmt::format("House{}", built), vec(foot.centre));
            house["rotation"] = yaw(heading);
            Json walls = prop("Walls", "box", Vec3(0, float(high / 2), 0), 0, "Walls",
                              Vec3(float(w), float(high), float(deep)));
            walls["components"][0]["color"] = kWalls[int(rng.next() * 6) % 6];
            addChild(house, walls);
            Json roof = prop("Roof", "prism", Vec3(0, float(high + 1), 0), 90, "Roof",
                             Vec3(float(deep + 0.8), 2, float(w + 0.8)));
            roof["components"][0]["color"] = kRoofs[int(rng.next() * 5) % 5];
            addChild(house, roof);
            addChild(house, prop("Door", "box", Vec3(0, 1.1f, float(deep / 2 + 0.03)), 0, "Door",
                                 Vec3(1.2f, 2.2f, 0.1f)));
            for (int k = -1; k <= 1; k += 2)
                addChild(house, prop(k < 0 ? "WindowL" : "WindowR", "box",
                                     Vec3(float(k * w * 0.3), float(high * 0.6), float(deep / 2 + 0.03)), 0,
                                     "Glass", Vec3(1.4f, 1.1f, 0.1f), false));
            addChild(out, house);
            ++built;
        }
    }
    if (built == 0) return r.fail("no house of the town finds room beside the track");
    return true;
}

// A goods yard beside the line ahead of the start; its parked wagons (the second child of its
// first child) stand there only in the levels the level-specific switch names.
Json levelExtras(BuildContext& cx) {
    Json extras = object("LevelExtras");
    addComponent(extras, Json{{"type", "enableComponent"}});
    Json yard = object("Yard");
    Json sheds = object("Sheds");
    double d0 = cx.trainStart + 55;
    addChild(sheds, prop("Shed", "box", cx.track->sideAt(d0, -20) + Vec3(0, 2.5f, 0), cx.track->headingAt(d0),
                         "Walls", Vec3(8, 5, 16)));
    addChild(sheds, prop("ShedRoof", "prism", cx.track->sideAt(d0, -20) + Vec3(0, 5.8f, 0),
                         cx.track->headingAt(d0) + 90, "Roof", Vec3(17, 1.6f, 9)));
    addChild(yard, sheds);
    cx.taken.push_back(
        {"World/LevelExtras/Yard/Sheds", Area{cx.track->sideAt(d0, -20), cx.track->headingAt(d0), 4.6, 8.6}});
    Json wagons = object("Wagons");
    for (int i = 0; i < 3; ++i) {
        double d = d0 + 10 + i * 12.5;
        addChild(wagons, prop(fmt::format("Wagon{}", i), "Coach",
                              cx.track->sideAt(d, -11) + Vec3(0, float(cx.railHeight), 0),
                              cx.track->headingAt(d), i == 1 ? "TrainRed" : "TrainDark"));
        addChild(wagons, prop(fmt::format("Siding{}", i), "TrackSection", cx.track->sideAt(d, -11),
                              cx.track->headingAt(d), "", Vec3(1, 1, 1.25f), false));
    }
    addChild(yard, wagons);
    cx.taken.push_back({"World/LevelExtras/Yard/Wagons",
                        Area{cx.track->sideAt(d0 + 22.5, -11), cx.track->headingAt(d0 + 22.5), 2.5, 21}});
    addChild(extras, yard);
    return extras;
}

} // namespace

bool plantScenery(BuildContext& cx, Json& world) {
    const auto& clear = cx.treeFree;
    auto r = cx.reader(cx.worldFile() + ": scenery");
    const auto& s = cx.in.world.contains("scenery") ? cx.in.world["scenery"] : nlohmann::json::object();
    double seed = 0, trees = 0, band = 0;
    if (!r.number(s, "seed", seed, 7.0) || !r.number(s, "trees", trees, 200.0) ||
        !r.number(s, "band", band, 70.0))
        return false;
    if (trees < 0 || trees > 5000) return r.fail("\"trees\" is 0 to 5000");
    if (band < 9 || band > 1000) return r.fail("\"band\" is 9 to 1000");
    Json out = object("Scenery");
    Lcg rng{uint32_t(seed)};
    static const char* kinds[] = {"TreePine", "TreeRound", "Bush"};
    int placed = 0;
    for (int attempt = 0; placed < int(trees) && attempt < int(trees) * 20; ++attempt) {
        double d = rng.range(0, cx.track->length());
        double side = rng.range(9, band) * (rng.next() < 0.5 ? -1 : 1);
        bool blocked = false;
        for (auto& [a, b] : clear) blocked = blocked || (d >= a && d <= b);
        Vec3 p = cx.track->sideAt(d, side);
        // Keep clear of every part of the track, not only the stretch the point was taken from.
        for (int i = 0; i < cx.nodeCount && !blocked; i += 2) blocked = glm::distance(p, cx.nodePos(i)) < 8.0f;
        blocked = blocked || takenGround(cx, p, 4.0);
        for (auto& [a, b] : cx.roads) blocked = blocked || segmentDistance(p, a, b) < 6.0;
        const char* kind = kinds[int(rng.next() * 3) % 3];
        double turn = rng.range(0, 360), size = rng.range(0.8, 1.4);
        // Its crown keeps clear of every footprint (stations of every level included) by a margin.
        blocked = blocked || takenGround(cx, p, crownReach(kind) * size + 1.0);
        if (blocked) continue;
        const std::string name = fmt::format("{}{}", kind, placed);
        addChild(out, prop(name, kind, p, turn, "", Vec3(float(size))));
        cx.planted.push_back({r.where, "World/Scenery/" + name, p, crownReach(kind) * size});
        ++placed;
    }
    // In the world before the level-specific extras, which stay its last child.
    auto& kids = world["children"];
    kids.insert(kids.end() - 1, std::move(out));
    return true;
}

bool buildWorld(BuildContext& cx, Json& world) {
    world = object("World");
    Json ground = prop("Ground", "box", Vec3(0, -0.5f, 0), 0, "Grass", Vec3(3000, 1, 3000), false);
    addComponent(ground, Json{{"type", "BoxCollider"}});
    addChild(world, ground);

    // The track: its nodes are the active descendants of this object, so nothing else goes
    // under it.
    Json track = object("Track");
    addComponent(track, Json{{"type", "WayPoints"}, {"isCircular", false}});
    for (int i = 0; i < cx.nodeCount; ++i) {
        Json n = object(nodeName(i), vec(cx.nodePos(i) + Vec3(0, float(cx.railHeight), 0)));
        addComponent(n, Json{{"type", "DrawWaypoints"}});
        addChild(track, n);
    }
    addChild(world, track);

    Json rails = object("Rails");
    for (int i = 0; i + 1 < cx.nodeCount; ++i) {
        double mid = (i + 0.5) * cx.spacing;
        Json s = prop(fmt::format("Rail{:03}", i), "TrackSection", cx.track->pointAt(mid),
                      cx.track->headingAt(mid), "", Vec3(1, 1, float(cx.spacing / 10.0 * 1.02)), false);
        addChild(rails, s);
    }
    addChild(world, rails);

    std::vector<std::pair<double, double>> keepClear; // stretches of track with no trees beside
    const nlohmann::json* list;
    auto r = cx.reader(cx.worldFile());
    if (!r.list(cx.in.world, "crossings", list, false)) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        Json c;
        if (!crossing(cx, (*list)[i], i, c, keepClear)) return false;
        addChild(world, c);
    }
    if (!r.list(cx.in.world, "bridges", list, false)) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        Json b;
        if (!bridge(cx, (*list)[i], i, b, keepClear)) return false;
        addChild(world, b);
    }
    if (!r.list(cx.in.world, "lakes", list, false)) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        Json l;
        if (!lake(cx, (*list)[i], i, l)) return false;
        addChild(world, l);
    }
    if (!r.list(cx.in.world, "towns", list, false)) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        Json t;
        if (!town(cx, (*list)[i], i, t)) return false;
        addChild(world, t);
    }
    // The roads as ground taken, once the houses (which keep their own distance) stand.
    for (size_t i = 0; i < cx.roads.size(); ++i) {
        auto [a, b] = cx.roads[i];
        Vec3 mid = (a + b) * 0.5f, along = b - a;
        double heading = glm::degrees(std::atan2(double(along.x), double(along.z)));
        cx.taken.push_back(
            {"World/" + cx.roadNames[i] + "'s road", Area{mid, heading, 3.8, glm::length(along) / 2.0}});
    }
    cx.treeFree = std::move(keepClear);
    addChild(world, levelExtras(cx));
    return true;
}

} // namespace ws::content
