#pragma once
// What every level shares: the ground, the track's nodes and rails, the road crossings with their
// traffic, the bridges, lakes and towns beside the line, the trees, the goods yard; and the
// environment (sky and sun).
#include "tools/content/scene_parts.h"

namespace ws::content {

struct BuildContext;

Json environment();
// The "World" object without its trees. Records the ground it takes (crossings, bridges, lakes,
// houses, roads, the goods yard) in `cx`.
bool buildWorld(BuildContext& cx, Json& world);
// Plants the trees and bushes ("Scenery") into the world once every footprint is known (the
// stations' too), each clear of them; records the plantings in `cx`.
bool plantScenery(BuildContext& cx, Json& world);

} // namespace ws::content
