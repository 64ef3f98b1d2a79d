/*
 * Moves cars along a track of node objects by steering each at its current target and switching
 * targets as it comes near. `WayPoints` collects its nodes in `onStart`; `WayPath` then works each
 * frame, turning first, moving along the new heading, and last asking `nextNodeIndex` whether to
 * step on. Steering uses the target handle while the switch test uses the index, so code that sets
 * one should set the other. `setNewPath` halts the car and `setCustomStartNode` releases it.
 */
#include "game/movement/way_points.h"

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/render/debug_draw.h"

#include <algorithm>
#include <functional>

namespace ws {

namespace waypath {

// The turn is a share of the angle still left, not a fixed rate. With turnSpeed 6 and dt 0.02, t
// is 0.12, so 12 percent of the remaining angle goes this frame.
Quat turnToward(const Quat& rotation, const Vec3& position, const Vec3& target, float turnSpeed, float dt) {
    float t = std::clamp(turnSpeed * dt, 0.0f, 1.0f);
    Vec3 to = target - position;
    // Standing on the target gives no direction to turn to.
    if (glm::dot(to, to) < 1e-12f) return rotation;
    Quat wanted = lookRotation(to, Vec3(0, 1, 0));
    return glm::normalize(glm::slerp(rotation, wanted, t));
}

// One call moves the car 1 unit at most: speed 80 at dt 0.02 asks for 1.6 and gets 1. A negative
// speed is clamped to 0, so a car can't reverse.
Vec3 moveForward(const Vec3& position, const Quat& rotation, float speed, float dt) {
    float s = std::clamp(speed * dt, 0.0f, 1.0f);
    return position + rotation * Vec3(0, 0, 1) * s;
}

// At most one step forward is taken per call. On a circular track the last index turns into 0 in
// the same call: with 5 nodes, coming within 2 units of node 3 gives 4 and then 0.
int nextNodeIndex(int index, int nodeCount, float distanceToIndexNode, bool circular) {
    if (nodeCount <= 0) return 0;
    if (distanceToIndexNode < kSwitchRadius && index < nodeCount - 1) ++index;
    if (circular && index == nodeCount - 1) index = 0;
    return index;
}

} // namespace waypath

SceneObject* WayPoints::node(int i) const {
    if (i < 0 || i >= nodeCount()) return nullptr;
    return nodes[size_t(i)].get();
}

void WayPoints::buildNodes() {
    nodes.clear();
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        for (auto& ch : o.children()) {
            // Skipping an object skips its whole subtree too, since `walk` isn't called for it.
            if (ch->isDestroyed() || !ch->activeInHierarchy()) continue;
            nodes.push_back(ch->handle());
            walk(*ch);
        }
    };
    walk(object());
}

void WayPoints::onStart() { buildNodes(); }

void DrawWaypoints::drawAt(const Vec3& p) {
    const Color yellow{1, 0.92f, 0.02f, 1};
    for (Vec3 axis : {Vec3(0.5f, 0, 0), Vec3(0, 0.5f, 0), Vec3(0, 0, 0.5f)})
        Debug::drawLine(p - axis, p + axis, yellow);
}

void WayPoints::onUpdate() {
    if (!Debug::linesEnabled()) return;
    const Vec3 up(0, 1, 0);
    for (int i = 0; i + 1 < nodeCount(); ++i) {
        SceneObject *a = node(i), *b = node(i + 1);
        if (a && b)
            Debug::drawLine(a->transform().position() + up, b->transform().position() + up, {1, 0, 1, 1});
    }
    for (int i = 0; i < nodeCount(); ++i)
        if (SceneObject* n = node(i); n && n->activeInHierarchy())
            if (auto* marker = n->getComponent<DrawWaypoints>(); marker && marker->isActiveAndEnabled())
                DrawWaypoints::drawAt(n->transform().position());
}

void WayPath::onUpdate() {
    if (!follow) return;
    SceneObject* target = objectToMoveTowards.get();
    if (!target) return;
    float dt = Time::deltaTime;
    Transform& t = transform();
    t.setRotation(
        waypath::turnToward(t.rotation(), t.position(), target->transform().position(), turnSpeed, dt));
    t.setPosition(waypath::moveForward(t.position(), t.rotation(), speed, dt));
    if (Debug::linesEnabled()) Debug::drawLine(t.position(), target->transform().position(), {0, 1, 1, 1});
    checkAndChangeNextNode();
}

void WayPath::checkAndChangeNextNode() {
    WayPoints* p = path.get();
    if (!p || p->nodeCount() == 0) return;
    int n = p->nodeCount();
    // A scene-set index outside the track would address no node; keep it on the track.
    currentNodeIndex = std::clamp(currentNodeIndex, 0, n - 1);
    SceneObject* indexNode = p->node(currentNodeIndex);
    if (!indexNode) return;
    float d = glm::distance(transform().position(), indexNode->transform().position());
    int next = waypath::nextNodeIndex(currentNodeIndex, n, d, p->isCircular);
    if (next != currentNodeIndex) {
        currentNodeIndex = next;
        if (SceneObject* node = p->node(next)) objectToMoveTowards = node->handle();
    }
}

void WayPath::setNewPath(Handle<WayPoints> path_) {
    Log::info("setting New Path for" + object().name());
    path = path_;
    currentNodeIndex = 0;
    SceneObject* first = path ? path->node(0) : nullptr;
    objectToMoveTowards = first ? first->handle() : Handle<SceneObject>();
    follow = false;
}

void WayPath::setCustomStartNode(Handle<SceneObject> customStartNode) {
    Log::info("setting new path with custom node");
    if (WayPoints* p = path.get(); p && customStartNode) {
        // The match is by name and the first one wins. Without a match the index and target stay
        // as they were, but the car is released all the same.
        const std::string& wanted = customStartNode->name();
        for (int i = 0; i < p->nodeCount(); ++i) {
            SceneObject* n = p->node(i);
            if (n && n->name() == wanted) {
                logInfo("---->customNodeIndex:{}", i);
                currentNodeIndex = i;
                objectToMoveTowards = n->handle();
                break;
            }
        }
    }
    follow = true;
}

} // namespace ws
