#pragma once
// The player's rolling stock: what each of the three trains looks like (a steam locomotive with
// its coaches, a diesel with intercity coaches, a modern unit with a cab at each end), as body
// models without wheels and the wheels each car carries. The builder writes the models to
// assets/models/ and the wheels into the train prefabs, so a body and its wheels come from one
// table here.
//
// Car space: the rails' top at y = 0, forward +Z, the car's pivot (its follower's point) at the
// origin. Wheels are separate objects of the shared model "Wheel" (diameter 1, axle along x)
// scaled to their size, so they can turn; every other part of a car is in its body model.
#include "tools/content/scene_parts.h"

#include <string>
#include <utility>
#include <vector>

namespace ws::content {

struct WheelSpot {
    Vec3 axle;     // the wheel's centre in car space
    double radius; // world units; the wheel's centre stands this far above the rails
};

struct CarDesign {
    std::string model;             // the body model's name
    std::vector<WheelSpot> wheels; // left and right of each axle
};

// Train t (0 green, 1 red, 2 yellow), car c (0 the locomotive or leading cab).
const CarDesign& carDesign(int train, int car);

// Every model the trains use, as (name, document) for assets/models/<name>.json.
std::vector<std::pair<std::string, Json>> rollingStockModels();

// The "Wheels" object of a car whose object path in its prefab is `carPath`. Wheels of one size
// form a set: its first wheel is turned by the car's movement (`DriverWheel`) and the others copy
// it (`RotationForWheel`), so a small wheel turns faster than a large one on the same car.
Json carWheels(const CarDesign& design, const std::string& carPath);

} // namespace ws::content
