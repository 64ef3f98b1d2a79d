#pragma once
// What the player sees and touches around the drive: the level controller with its panels and
// briefs, the cameras, and the interfaces (driving HUD, countdown, panels, log console) with their
// buttons bound to the controller.
#include "tools/content/scene_parts.h"

#include <vector>

namespace ws::content {

struct BuildContext;

Json gameController(const BuildContext& cx);
// The "Cameras" object: the three views behind and above the train, and the map.
Json cameras(const BuildContext& cx);
std::vector<Json> interfaces();
// "Analytics": the custom events sent when the level starts, and the gathered context.
Json analytics();

} // namespace ws::content
