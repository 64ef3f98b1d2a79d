#pragma once
// The waypoint path mover package: walks its object along a chain of waypoint objects at a set
// speed. Enabling it starts the walk from where the object stands toward the waypoint it was
// heading for (the first one, or the nearest with `startAtNearest`); pausing keeps its place on the
// route and resuming continues from there; a disabled mover stands still. It answers the messages
// "Pause" and "Resume".
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ws {

enum class PathLoopType { Once, Loop, PingPong };
inline std::vector<std::pair<std::string, PathLoopType>> enumNames(PathLoopType) {
    return {{"once", PathLoopType::Once}, {"loop", PathLoopType::Loop}, {"pingPong", PathLoopType::PingPong}};
}

class PathMover : public Behaviour {
public:
    // Scene-set fields.
    std::vector<Handle<SceneObject>> waypoints; // the route, in order; or
    Handle<SceneObject> pathContainer;          // an object whose children, in order, are the route
    float speed = 5.0f;                         // units per second of game time
    PathLoopType loopType = PathLoopType::Once;
    bool faceDirection = true;   // turn the object to face where it walks
    float turnSpeed = 0;         // degrees per second; 0 turns at once
    bool startOnEnable = true;   // walk as soon as the mover is enabled
    bool startAtNearest = false; // first walk heads for the nearest waypoint instead of the first

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // True while enabled, started, not paused and not at the end of a once route.
    bool isMoving() const;
    bool isFinished() const { return finished_; }
    // Index of the waypoint it walks toward.
    int currentWaypoint() const { return target_; }
    // Starts the walk now (what enabling does when startOnEnable is set).
    void startMove();

    // Messages.
    void Pause() { pause(); }
    void Resume() { resume(); }

    void onEnable() override;
    void onUpdate() override;

private:
    // The route's live objects, made again only when it may have changed: another hierarchy (an
    // object destroyed, added or moved between parents) or other targets in the fields.
    const std::vector<SceneObject*>& route() const;
    mutable std::vector<SceneObject*> routeBuffer_;
    mutable std::vector<std::weak_ptr<SceneObject>> routeFrom_; // the waypoints it was made from
    mutable std::weak_ptr<SceneObject> routeContainer_;         // and the container
    mutable unsigned long long routeVersion_ = 0;
    mutable bool routeMade_ = false;
    void advanceTarget(int count);
    bool started_ = false;
    bool everStarted_ = false;
    bool paused_ = false;
    bool finished_ = false;
    int target_ = 0;
    int direction_ = 1;
};

void registerPathMoverTypes();

} // namespace ws
