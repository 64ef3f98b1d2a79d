#include "tools/content/trains.h"

#include "tools/content/build_context.h"
#include "tools/content/rolling_stock.h"

#include <cmath>

namespace ws::content {

bool readTrains(BuildContext& cx) {
    const auto& w = cx.in.world;
    auto tr = cx.reader(cx.worldFile() + ": trains");
    const auto& trains = w.contains("trains") ? w["trains"] : nlohmann::json::object();
    if (!tr.number(trains, "start", cx.trainStart, 30.0) ||
        !tr.number(trains, "carSpacing", cx.carSpacing, 12.5) ||
        !tr.number(trains, "turnSpeed", cx.turnSpeed, 6.0))
        return false;
    if (cx.trainStart - 2 * cx.carSpacing < 0 || cx.trainStart > cx.track->length())
        return tr.fail("the train (locomotive at \"start\", two coaches behind) must stand on the track");
    return true;
}

bool startIsStraight(const BuildContext& cx) {
    // The prefab holds its cars in a straight line behind the locomotive; the track must run
    // straight under them.
    Vec3 root = cx.track->pointAt(cx.trainStart);
    double h = glm::radians(cx.track->headingAt(cx.trainStart));
    Vec3 forward(float(std::sin(h)), 0, float(std::cos(h)));
    for (int c = 1; c < kCars; ++c) {
        Vec3 want = root - forward * float(c * cx.carSpacing);
        if (glm::distance(want, cx.track->pointAt(cx.trainStart - c * cx.carSpacing)) > 0.05f)
            return Reader{cx.worldFile() + ": trains", cx.error}.fail(
                "the track must run straight under the whole train at its \"start\"");
    }
    return true;
}

Json trains(const BuildContext& cx) {
    Json all = object("Trains");
    for (int t = 0; t < kTrainCount; ++t) {
        Json train;
        train["prefab"] = kTrainPrefabs[t];
        train["name"] = kTrainNames[t];
        train["active"] = false;
        train["position"] = vec(cx.track->pointAt(cx.trainStart) + Vec3(0, float(cx.railHeight), 0));
        train["rotation"] = yaw(cx.track->headingAt(cx.trainStart));
        Json ov;
        for (int c = 0; c < kCars; ++c) {
            int ahead = cx.nodeAhead(cx.trainStart - c * cx.carSpacing);
            ov[kCarNames[c]]["WayPath"] = Json{{"path", "/World/Track"},
                                               {"objectToMoveTowards", "/World/Track/" + nodeName(ahead)},
                                               {"currentNodeIndex", ahead}};
        }
        train["overrides"] = ov;
        all["children"].push_back(train);
    }
    return all;
}

// A train: the locomotive "Buss" with the camera anchor, and two coaches behind it, each with the
// body and wheels of its train's design (rolling_stock.h). Every car follows the track on its own
// and is tagged as the player's train; its wheels turn with its movement.
Json trainPrefab(const BuildContext& cx, int t) {
    static const char* materials[] = {"TrainGreen", "TrainRed", "TrainYellow"};
    // Each train has its own voice: steam, diesel and an electric unit.
    static const char* engines[] = {"engine_steam", "engine_diesel", "engine_electric"};
    static const char* horns[] = {"horn_whistle", "horn_diesel", "horn_electric"};
    Json root = object("Train");
    for (int c = 0; c < kCars; ++c) {
        const CarDesign& design = carDesign(t, c);
        Json car = object(kCarNames[c], vec(0, 0, -c * cx.carSpacing));
        car["tag"] = names::TrainTag;
        addComponent(car, renderer(design.model, materials[t]));
        addComponent(car, Json{{"type", "WayPath"}, {"speed", 0}, {"turnSpeed", round3(cx.turnSpeed)}});
        addComponent(car, Json{{"type", "RigidBody"}, {"isKinematic", true}, {"useGravity", false}});
        // The body starts half a unit above the rails, clear of the ground and of water under a bridge.
        addComponent(car,
                     Json{{"type", "BoxCollider"}, {"center", vec(0, 2.45, 0)}, {"size", vec(3.2, 3.9, 11)}});
        if (c == 0) {
            addComponent(car, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
            // Low over the track well ahead of the locomotive: the follow views look along the line
            // the train is about to take, not down onto the last roof.
            Json anchor = object("CamAnchor", vec(2.5, 2, 30));
            anchor["tag"] = names::CameraAnchorTag;
            addChild(car, anchor);
            // The engine runs from the moment the train is put on the track, at idle until the
            // throttle opens; the crash keeps the locomotive's own source.
            Json engine = object("EngineSound", vec(0, 2, 3));
            addComponent(engine, Json{{"type", "AudioSource"},
                                      {"clip", engines[t]},
                                      {"loop", true},
                                      {"volume", 0.45},
                                      {"pitch", 0.8}});
            addComponent(engine, Json{{"type", "TrainEngineSound"}, {"horn", horns[t]}});
            addChild(car, engine);
            // The headlight, a little down the line ahead: it shows when the sky turns the lamps on.
            Json headlight = object("Headlight", vec(0, 2.2, 5.8));
            headlight["rotation"] = vec(6, 0, 0);
            addComponent(headlight, Json{{"type", "Light"},
                                         {"kind", "Spot"},
                                         {"color", "#fff1d8"},
                                         {"intensity", 3},
                                         {"range", 48},
                                         {"spotAngle", 46}});
            addChild(car, headlight);
        }
        addChild(car, carWheels(design, std::string("/Train/") + kCarNames[c]));
        addChild(root, car);
    }
    Json doc;
    doc["comment"] = "Generated by tools/level_builder (the car spacing comes from assets/levels/world.json).";
    doc["objects"] = Json::array({root});
    return doc;
}

} // namespace ws::content
