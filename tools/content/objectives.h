#pragma once
// The levels' objective sets: per level the station markers in the order the player reaches them,
// their platforms and stops, and the level's further objects; and the manager that activates the
// played level's set.
#include "tools/content/scene_parts.h"

namespace ws::content {

struct BuildContext;

Json objectivesManager();
// The "Objectives" object, one set per level. Platforms keep clear of the ground `cx` has taken.
bool objectiveSets(BuildContext& cx, Json& out);

} // namespace ws::content
