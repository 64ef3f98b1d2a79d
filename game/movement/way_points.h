#pragma once
// Tracks and the cars that follow them. A track (`WayPoints`) is an object whose active
// descendants, in hierarchy order, are its nodes; every car carries its own follower (`WayPath`)
// that turns toward its target node and drives forward at the speed the throttle writes into it.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class WayPoints : public Behaviour {
public:
    std::vector<Handle<SceneObject>> nodes; // built at start, in path order; fixed afterwards
    bool isCircular = false;

    void onStart() override;
    void onUpdate() override;

    int nodeCount() const { return static_cast<int>(nodes.size()); }
    SceneObject* node(int i) const;
    // Collects the active descendants of the path object, depth first, parents before children.
    void buildNodes();
};

class WayPath : public Behaviour {
public:
    Handle<SceneObject> objectToMoveTowards;
    Handle<WayPoints> path;
    float speed = 0;
    float turnSpeed = 0;
    int currentNodeIndex = 0;
    bool follow = true;
    bool isCustomStart = false;

    void onUpdate() override;

    void setNewPath(Handle<WayPoints> path_);
    void setCustomStartNode(Handle<SceneObject> customStartNode);
    void checkAndChangeNextNode();
};

// Marks a node object: with the debug lines on, a small yellow star of radius 0.5 at the node. It
// has no effect on play and no per-frame hook: its track draws the stars of its nodes in the
// track's own debug pass.
class DrawWaypoints : public Behaviour {
public:
    static void drawAt(const Vec3& p);
};

// The follower's arithmetic, free of scene objects.
namespace waypath {

// Turns from `rotation` toward `target` by the fraction turnSpeed × dt (at most all the way).
Quat turnToward(const Quat& rotation, const Vec3& position, const Vec3& target, float turnSpeed, float dt);
// Moves along the (already turned) forward axis by speed × dt, clamped to 0..1 units.
Vec3 moveForward(const Vec3& position, const Quat& rotation, float speed, float dt);
// The node index after a frame's switch test, given the distance to the node at `index`.
int nextNodeIndex(int index, int nodeCount, float distanceToIndexNode, bool circular);

inline constexpr float kSwitchRadius = 2.0f;

} // namespace waypath

} // namespace ws
