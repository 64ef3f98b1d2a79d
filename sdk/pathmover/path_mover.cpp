/*
 * Walks an object along a route of waypoint objects, spending a distance of speed times frame time
 * in each update. startMove() picks the target and sets the state flags, onUpdate() moves toward
 * it, and advanceTarget() chooses the next one on arrival. Both the start and the updates get
 * their waypoints from route(), which caches live pointers built from the scene-set handles. Only
 * a once route ever finishes; the other loop types run until paused.
 */
#include "sdk/pathmover/path_mover.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

#include <algorithm>
#include <limits>

namespace ws {

namespace {
// The same target, compared by the reference's identity: no look at the object itself.
bool sameTarget(const std::weak_ptr<SceneObject>& a, const std::weak_ptr<SceneObject>& b) {
    // owner_before compares control blocks, so this also works for expired references, and two
    // empty ones are equal. A kept weak_ptr holds its control block, so a new object cannot pass
    // for the old one.
    return !a.owner_before(b) && !b.owner_before(a);
}
} // namespace

// The result refers to routeBuffer_ and changes with the next rebuild. Its raw pointers rely on
// the hierarchy version changing whenever an object is destroyed.
const std::vector<SceneObject*>& PathMover::route() const {
    // Each waypoint read through its handle costs a look at the object (a traffic car asks every
    // frame), so the list is kept while the hierarchy and the fields' targets stay the same.
    const bool engine = Engine::exists();
    // Without an engine there is no version to compare, so the list is rebuilt on every call.
    const unsigned long long version = engine ? Engine::get().hierarchyVersion() : 0;
    if (routeMade_ && engine && version == routeVersion_ && sameTarget(routeContainer_, pathContainer.weak()) &&
        routeFrom_.size() == waypoints.size() &&
        std::equal(routeFrom_.begin(), routeFrom_.end(), waypoints.begin(),
                   [](auto& kept, auto& w) { return sameTarget(kept, w.weak()); }))
        return routeBuffer_;
    routeMade_ = true;
    routeVersion_ = version;
    routeContainer_ = pathContainer.weak();
    routeFrom_.clear();
    for (auto& w : waypoints) routeFrom_.push_back(w.weak());
    auto& out = routeBuffer_;
    out.clear();
    // Any entry in waypoints rules out the container, even if all its handles are dead; the route
    // is then empty.
    if (!waypoints.empty()) {
        for (auto& w : waypoints)
            if (SceneObject* o = w.get()) out.push_back(o);
    } else if (SceneObject* c = pathContainer.get()) {
        for (auto& ch : c->children())
            if (!ch->isDestroyed()) out.push_back(ch.get());
    }
    return out;
}

bool PathMover::isMoving() const { return isActiveAndEnabled() && started_ && !paused_ && !finished_; }

void PathMover::pause() { paused_ = true; }
void PathMover::resume() { paused_ = false; }

// Only the first start, or one after the route was finished, picks a target afresh. Any other call
// just clears the pause.
void PathMover::startMove() {
    started_ = true;
    paused_ = false;
    if (everStarted_ && !finished_) return; // walk on toward the waypoint it was heading for
    everStarted_ = true;
    finished_ = false;
    direction_ = 1;
    target_ = 0;
    if (startAtNearest) {
        const auto& r = route();
        float best = std::numeric_limits<float>::max();
        Vec3 here = transform().position();
        for (size_t i = 0; i < r.size(); ++i) {
            float d = glm::length(r[i]->transform().position() - here);
            // The strict comparison gives a tie to the earlier waypoint; an empty route leaves the
            // target at 0.
            if (d < best) best = d, target_ = int(i);
        }
    }
}

void PathMover::onEnable() {
    if (startOnEnable) startMove();
}

// Needs a count of at least 1. With three waypoints, pingPong visits 0, 1, 2, 1, 0: at 2 the next
// index would be 3, so the direction flips first.
void PathMover::advanceTarget(int count) {
    switch (loopType) {
    case PathLoopType::Once:
        if (target_ + 1 >= count)
            finished_ = true;
        else
            ++target_;
        break;
    case PathLoopType::Loop: target_ = (target_ + 1) % count; break;
    case PathLoopType::PingPong:
        // With one waypoint both directions lead out of range, and flipping would step to -1.
        if (count == 1) break;
        if (target_ + direction_ < 0 || target_ + direction_ >= count) direction_ = -direction_;
        target_ += direction_;
        break;
    }
}

void PathMover::onUpdate() {
    if (!started_ || paused_ || finished_) return;
    const auto& r = route();
    if (r.empty()) return;
    const int count = int(r.size());
    // The route may have become shorter since the last frame.
    target_ = std::clamp(target_, 0, count - 1);
    Vec3 pos = transform().position();
    Vec3 heading(0);
    // At speed 5 and a 0.1 s frame this is 0.5 units; a waypoint 0.2 away leaves 0.3 for the next
    // leg.
    float budget = speed * Time::deltaTime;
    // Several waypoints may be passed in one frame; the cap guards routes whose points coincide.
    for (int guard = 0; guard < 2 * count + 2 && budget > 0 && !finished_; ++guard) {
        Vec3 goal = r[size_t(target_)]->transform().position();
        Vec3 d = goal - pos;
        float dist = glm::length(d);
        // A shorter leg has no usable direction, so the previous leg's heading stays.
        if (dist > 1e-6f) heading = d / dist;
        if (dist <= budget) {
            pos = goal;
            budget -= dist;
            advanceTarget(count);
        } else {
            // Here dist is greater than a positive budget, so the division is never by zero.
            pos += d / dist * budget;
            budget = 0;
        }
    }
    transform().setPosition(pos);
    if (faceDirection && glm::length(heading) > 0) {
        Quat want = lookRotation(heading);
        Quat now = transform().rotation();
        transform().setRotation(turnSpeed > 0 ? rotateTowards(now, want, turnSpeed * Time::deltaTime) : want);
    }
}

void registerPathMoverTypes() {
    types()
        .add<PathMover>("PathMover")
        .field("waypoints", &PathMover::waypoints)
        .field("pathContainer", &PathMover::pathContainer)
        .field("speed", &PathMover::speed)
        .field("loopType", &PathMover::loopType)
        .field("faceDirection", &PathMover::faceDirection)
        .field("turnSpeed", &PathMover::turnSpeed)
        .field("startOnEnable", &PathMover::startOnEnable)
        .field("startAtNearest", &PathMover::startAtNearest)
        .op("Pause", &PathMover::Pause)
        .op("Resume", &PathMover::Resume);
}

} // namespace ws
