#pragma once
// What every level shares: the ground, the track's nodes and rails, the road crossings with their
// traffic, the bridges, lakes and towns beside the line, the trees, the goods yard; and the
// environment (sky and sun).
#include "tools/content/scene_parts.h"

namespace ws::content {

struct BuildContext;

Json environment();
// The "World" object. Records the ground it takes (crossings, bridges, lakes, houses) in `cx`.
bool buildWorld(BuildContext& cx, Json& world);

} // namespace ws::content
