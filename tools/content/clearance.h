#pragma once
// Ground that scenery keeps off: buildings, platforms, roads, water and the track. The builder
// records what it lays (footprints) and what it plants (trees and bushes, generated or placed by
// hand in a level's "objects"), and refuses a scene in which a planting's crown reaches into a
// footprint or onto the track, naming both.
#include "engine/core/math.h"

#include <string>

namespace ws::content {

struct BuildContext;

// A rectangle on the ground: centre, half sizes across (x) and along (z), turned by `heading`.
struct Area {
    Vec3 centre;
    double heading, halfX, halfZ;
    // Distance from a point on the ground to the rectangle (0 inside).
    double distance(const Vec3& p) const;
};

// Something laid on the ground, by what it is ("World/Eastfield/House3").
struct Footprint {
    std::string what;
    Area area;
    bool isWater = false; // lakes: houses keep further off them
};

// A tree or bush: where its trunk stands and how far its crown reaches.
struct Planting {
    std::string where; // the source entry, for the error ("assets/levels/world.json: scenery")
    std::string what;  // "World/Scenery/TreePine12"
    Vec3 at;
    double reach;
};

// How far the crown of a scenery kind reaches at scale 1, or 0 when `kind` is no planting.
double crownReach(const std::string& kind);

// The first planting whose crown reaches into a footprint or within the track bed, as an error
// (false); true when every planting stands clear.
bool checkClearances(BuildContext& cx);

} // namespace ws::content
