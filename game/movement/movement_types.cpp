#include "game/movement/movement_types.h"

#include "engine/core/registry.h"
#include "game/movement/way_points.h"

namespace ws {

void registerMovementTypes() {
    types()
        .add<WayPoints>("WayPoints")
        .field("nodes", &WayPoints::nodes)
        .field("isCircular", &WayPoints::isCircular);
    types()
        .add<WayPath>("WayPath")
        .field("objectToMoveTowards", &WayPath::objectToMoveTowards)
        .field("path", &WayPath::path)
        .field("speed", &WayPath::speed)
        .field("turnSpeed", &WayPath::turnSpeed)
        .field("currentNodeIndex", &WayPath::currentNodeIndex)
        .field("follow", &WayPath::follow)
        .field("isCustomStart", &WayPath::isCustomStart)
        .op("setNewPath", &WayPath::setNewPath)
        .op("setCustomStartNode", &WayPath::setCustomStartNode);
    types().add<DrawWaypoints>("DrawWaypoints");
}

} // namespace ws
