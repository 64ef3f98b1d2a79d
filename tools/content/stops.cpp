#include "tools/content/stops.h"

#include "game/play/catalogue.h"
#include "game/stations/station_names.h"
#include "tools/content/scene_parts.h"
#include "tools/content/source_reader.h"

#include <fmt/format.h>

#include <cmath>

namespace ws::content {

using namespace stations;

namespace {

constexpr double kDeck = 0.9; // the platform's top
constexpr int kMaxPassengers = 6;
constexpr double kRestAhead = 12;

// Where the passengers of a stop stand along the platform: clear of the station house (|z| < 5)
// and spread to both ends, so a boarding camera at one end sees them all.
constexpr double kDropZ[kMaxPassengers] = {-12, 8, -8.5, 11.5, -15, 14.5};
constexpr double kBoardZ[kMaxPassengers] = {9, -10, 12.5, -13.5, 15.5, -16.5};
constexpr double kLeaveZ[kMaxPassengers] = {6.5, -7.5, 10, -11, 13.5, -14.5};

const char* kShirts[] = {"#c8503c", "#3f6fb5", "#e0a030", "#5a9e5a",
                         "#8e5ab5", "#d07090", "#40a0a8", "#b0b0a0"};
const char* kTrousers[] = {"#2e2e38", "#4a3b2a", "#30405a", "#555555", "#3a4a3a"};

// A passenger of the Passenger prefab, dressed by a number so that neighbours differ.
Json person(const std::string& name, Json pos, double heading, unsigned look) {
    const char* shirt = kShirts[look % std::size(kShirts)];
    const char* legs = kTrousers[(look / 3) % std::size(kTrousers)];
    Json o;
    o["prefab"] = "Passenger";
    o["name"] = name;
    o["position"] = std::move(pos);
    o["rotation"] = vec(0, heading, 0);
    Json ov;
    for (const char* part : {"Torso/Body", "Torso/ShoulderL/Arm", "Torso/ShoulderR/Arm"})
        ov[part]["MeshRenderer"]["color"] = shirt;
    for (const char* part : {"HipL/Leg", "HipR/Leg"}) ov[part]["MeshRenderer"]["color"] = legs;
    o["overrides"] = ov;
    o["components"] = Json::array();
    return o;
}

Json navigating() {
    return Json::array({Json{{"type", "NavMeshAgent"}, {"radius", 0.3}, {"stoppingDistance", 0.25}},
                        Json{{"type", "Animator"}, {"controller", "Passenger"}}});
}

unsigned lookSeed(const std::string& s) {
    unsigned h = 2166136261u;
    for (char c : s) h = (h ^ unsigned(char(c))) * 16777619u;
    return h % 97u;
}

} // namespace

bool buildStop(const nlohmann::json& src, const StopSite& site, BuiltStop& out, std::string& error) {
    Reader r{site.where, error};
    if (!src.is_object()) return r.fail("expected an object");
    for (auto& [k, v] : src.items())
        if (k != "drop" && k != "passengers" && k != "nexttarget" && k != "boarding" && k != "boarders" &&
            k != "comment")
            return r.fail("unknown key \"" + k + "\"");
    std::string drop, boarding;
    if (!r.text(src, "drop", drop, "") || !r.text(src, "boarding", boarding, "")) return false;
    if (!drop.empty() && drop != "DropObjective" && drop != "IsLastDrop")
        return r.fail("\"drop\" is \"DropObjective\" or \"IsLastDrop\"");
    if (!boarding.empty() && boarding != "pick" && boarding != "dropoff")
        return r.fail("\"boarding\" is \"pick\" or \"dropoff\"");
    if (drop.empty() && boarding.empty()) return r.fail("a stop needs a \"drop\" or a \"boarding\"");
    int passengers = 3, boarders = 3;
    if (!r.count(src, "passengers", passengers, kMaxPassengers) ||
        !r.count(src, "boarders", boarders, kMaxPassengers))
        return false;
    if (src.contains("nexttarget") && drop != "DropObjective")
        return r.fail("\"nexttarget\" belongs to a \"DropObjective\" drop");

    const std::string sitePath = site.path + "/Site";
    const unsigned look = lookSeed(site.path);
    Json siteObj;
    siteObj["name"] = "Site";
    siteObj["position"] = vec(site.origin.x, site.origin.y, site.origin.z);
    siteObj["rotation"] = vec(0, site.heading, 0);
    siteObj["children"] = Json::array();
    Json walkers = Json::array(); // everyone who walks at this stop, for the footsteps

    if (!drop.empty()) {
        Json routes{{"name", "Routes"}, {"children", Json::array()}};
        Json group{{"name", DropGroupName}};
        Json comp{{"type", drop}, {"MainCanvas", "/MainCanvas"}};
        if (src.contains("nexttarget")) {
            nlohmann::json targets = src["nexttarget"];
            if (targets.is_string()) {
                // The element this level reads; a drop group reads its next station only in
                // levels 4 to 10.
                if (site.level < FirstChainLevel || site.level > LastChainLevel)
                    return r.fail(
                        fmt::format("a single \"nexttarget\" serves levels {} to {}: list the elements",
                                    FirstChainLevel, LastChainLevel));
                nlohmann::json list = nlohmann::json::array();
                for (int l = FirstChainLevel; l <= site.level; ++l)
                    list.push_back(l == site.level ? targets : nlohmann::json(nullptr));
                targets = std::move(list);
            }
            if (!targets.is_array() || targets.empty()) return r.fail("\"nexttarget\" lists one or more names");
            Json list = Json::array();
            for (auto& n : targets) {
                if (n.is_null()) {
                    list.push_back(nullptr);
                    continue;
                }
                std::string p = n.is_string() ? site.objectPath(n.get<std::string>()) : "";
                if (p.empty()) return r.fail("\"nexttarget\" names no object of this level: " + n.dump());
                list.push_back(p);
            }
            comp["nexttarget"] = list;
        }
        group["components"] = Json::array({comp});
        group["children"] = Json::array();
        for (int i = 0; i < passengers; ++i) {
            // Off the train at a door, across the platform, then along it toward the nearer end.
            double z = kDropZ[i], away = z < 0 ? -1 : 1;
            std::string route = fmt::format("R{}", i);
            Json rt{{"name", route}};
            rt["children"] =
                Json::array({Json{{"name", "Step"}, {"position", vec(3.1, kDeck, z)}},
                             Json{{"name", "Cross"}, {"position", vec(4.8, kDeck, z + away * 1.4)}},
                             Json{{"name", "Along"}, {"position", vec(5.1, kDeck, z + away * 9)}}});
            routes["children"].push_back(rt);
            std::string rp = sitePath + "/Routes/" + route;
            Json p = person(fmt::format("Passenger{}", i), vec(2.3, kDeck, z), 90, look + unsigned(i));
            walkers.push_back(fmt::format("{}/{}/Passenger{}", sitePath, DropGroupName, i));
            addComponent(p, Json{{"type", "PathMover"},
                                 {"enabled", false},
                                 {"waypoints", Json::array({rp + "/Step", rp + "/Cross", rp + "/Along"})},
                                 {"speed", 1.3 + 0.1 * (i % 3)},
                                 {"turnSpeed", 400}});
            addComponent(
                p,
                Json{{"type", "Animation"}, {"clips", Json::array({WalkClip})}, {"playAutomatically", false}});
            group["children"].push_back(p);
        }
        siteObj["children"].push_back(routes);
        siteObj["children"].push_back(group);
    }

    // Where the locomotive halts: 12 on from the platform's middle along the line, so the whole
    // train (37 long) stands alongside the 40-unit platform.
    siteObj["children"].push_back(
        Json{{"name", "StopPoint"}, {"position", vec(0, 0, site.left ? -kRestAhead : kRestAhead)}});

    out.crowd = nullptr;
    if (!boarding.empty()) {
        const bool pick = boarding == "pick";
        Json b{{"name", pick ? "PickUpBoarding" : "DropOffBoarding"}};
        if (pick) b["tag"] = PickTag;
        b["components"] = Json::array({Json{{"type", "AnimationController"},
                                            {"MainCAnves", "/MainCanvas"},
                                            {"MainBusCam", "/Cameras/FollowCamera"}}});
        b["children"] = Json::array();
        // The boarding camera stands beyond one end of the platform, looking along it over the
        // doors of the train standing alongside and the passengers walking to them.
        Json cam{{"name", "BoardingCamera"},
                 {"position", vec(9.5, 5.2, pick ? -29 : 29)},
                 {"rotation", vec(14, pick ? -14 : 194, 0)}};
        cam["components"] = Json::array({Json{{"type", "Camera"}, {"depth", 2}, {"fieldOfView", 52}}});
        b["children"].push_back(cam);
        Json doors{{"name", "Doors"}, {"children", Json::array()}};
        if (pick) {
            out.crowd = Json::array();
            for (int i = 0; i < boarders; ++i) {
                double z = kBoardZ[i];
                std::string near = fmt::format("Door{}", i), far = fmt::format("Door{}", (i + 1) % boarders);
                doors["children"].push_back(
                    Json{{"name", near}, {"position", vec(2.55, kDeck, z - (z < 0 ? -1.5 : 1.5))}});
                Json pos = vec(4.9 + 0.45 * (i % 2), kDeck, z);
                unsigned dress = look + 11 + unsigned(i);
                Json walker = person(fmt::format("Boarder{}", i), pos, -90, dress);
                walkers.push_back(fmt::format("{}/PickUpBoarding/Boarder{}", sitePath, i));
                for (auto& c : navigating()) addComponent(walker, c);
                // Both doors are candidates; the nearer one, listed last, is the one walked to.
                addComponent(walker, Json{{"type", "Agentcontroller"},
                                          {"Destination", Json::array({sitePath + "/Doors/" + far,
                                                                       sitePath + "/Doors/" + near})}});
                b["children"].push_back(walker);
                // The same passenger waiting, as part of the marker, until the train arrives. The
                // marker's frame is the track's: turned round from a left-hand platform's.
                double s = site.left ? -1 : 1;
                Json waiting = person(fmt::format("Waiting{}", i),
                                      vec(s * (4.9 + 0.45 * (i % 2)), kDeck - site.railHeight, s * z),
                                      site.left ? 90 : -90, dress);
                addComponent(waiting, Json{{"type", "Animator"}, {"controller", "Passenger"}});
                addComponent(waiting, Json{{"type", "passengerController"}, {"Animater_Float", IdleForward}});
                out.crowd.push_back(waiting);
            }
        } else {
            doors["children"].push_back(Json{{"name", "ExitFront"}, {"position", vec(5.0, kDeck, 18.5)}});
            doors["children"].push_back(Json{{"name", "ExitBack"}, {"position", vec(5.0, kDeck, -18.5)}});
            for (int i = 0; i < boarders; ++i) {
                double z = kLeaveZ[i];
                Json walker =
                    person(fmt::format("Leaver{}", i), vec(2.5, kDeck, z), 90, look + 23 + unsigned(i));
                walkers.push_back(fmt::format("{}/DropOffBoarding/Leaver{}", sitePath, i));
                for (auto& c : navigating()) addComponent(walker, c);
                addComponent(walker,
                             Json{{"type", "Agentcontroller_Drop"},
                                  {"Destination", sitePath + "/Doors/" + (z < 0 ? "ExitBack" : "ExitFront")}});
                b["children"].push_back(walker);
            }
        }
        siteObj["children"].push_back(doors);
        siteObj["children"].push_back(b);
    }

    Json stop;
    stop["name"] = site.path.substr(site.path.rfind('/') + 1);
    stop["active"] = false;
    // The stop hides the HUD, and with it the throttle: the train is braked to rest alongside the
    // platform instead of running on under the boarding camera.
    // The stop also sounds the station's chime as the train comes in, and the passengers'
    // footsteps while they walk.
    stop["components"] = Json::array({Json{{"type", "PlatformBrake"},
                                           {"StopPoint", sitePath + "/StopPoint"},
                                           {"Throttle", "/MainCanvas/Throttle"}},
                                      Json{{"type", "AudioSource"},
                                           {"clip", "footsteps"},
                                           {"loop", true},
                                           {"playOnAwake", false},
                                           {"volume", 0.7}},
                                      Json{{"type", "StationChime"}, {"chime", "station_chime"}},
                                      Json{{"type", "PassengerFootsteps"}, {"Walkers", walkers}}});
    stop["children"] = Json::array({siteObj});
    out.stop = std::move(stop);
    return true;
}

} // namespace ws::content
