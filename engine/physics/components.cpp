// The physics components: what they keep between steps and how they register with the module.
#include "engine/log/log.h"
#include "engine/physics/physics.h"

namespace ws {

namespace {
// Looked up on each call and null when there is no engine or no physics module, so callers must
// check it.
PhysicsModule* physicsModule() { return Engine::exists() ? Engine::get().module<PhysicsModule>() : nullptr; }
} // namespace

SceneObject* TriggerInfo::bodyObject() const {
    // For a collider on a child object this gives the object carrying the body, while `object`
    // stays the child.
    if (body) return &body->object();
    return object;
}

// ---- RigidBody --------------------------------------------------------------------------------

void RigidBody::markPending() {
    // Counts a body once per batch: three forces added before a step raise bodyPushes by one,
    // until clearPending re-arms it.
    if (pending_) return;
    pending_ = true;
    physics_detail::bodyPushes.fetch_add(1, std::memory_order_relaxed);
}

void RigidBody::addForce(const Vec3& f, ForceMode mode) {
    markPending();
    // Mass is multiplied in here so that two sums are enough. With mass 2, an Acceleration of (0,
    // 5, 0) adds (0, 10, 0) to force_; changing the mass afterwards does not rescale what was
    // already added.
    switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: force_ += f * mass.get(); break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::VelocityChange: impulse_ += f * mass.get(); break;
    }
}

void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) { addForce(transform().rotation() * f, mode); }

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
    markPending();
    // Unlike the linear modes, each one has its own sum, because the modes that ignore inertia are
    // not converted here.
    switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    case ForceMode::Acceleration: angAccel_ += t; break;
    case ForceMode::Impulse: angImpulse_ += t; break;
    case ForceMode::VelocityChange: angVelChange_ += t; break;
    }
}

void RigidBody::addRelativeTorque(const Vec3& t, ForceMode mode) {
    addTorque(transform().rotation() * t, mode);
}

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& worldPosition, ForceMode mode) {
    addForce(f, mode);
    // The torque is lever arm cross force: a force of (0, 0, 10) applied at offset (1, 0, 0) gives
    // (0, -10, 0). At the origin itself it is zero.
    addTorque(glm::cross(worldPosition - transform().position(), f), mode);
}

void RigidBody::clearPending() {
    if (!pending_) return; // a body nobody pushes is not written every step
    force_ = torque_ = impulse_ = angImpulse_ = angAccel_ = angVelChange_ = Vec3(0);
    pending_ = false;
}

void RigidBody::onEnable() {
    if (auto* m = physicsModule()) m->addBody(*this);
}

void RigidBody::onDisable() {
    if (auto* m = physicsModule()) m->removeBody(*this);
    // Pushes not yet applied are dropped, so they do not act when the body is enabled again.
    clearPending();
}

// ---- Collider ---------------------------------------------------------------------------------

RigidBody* Collider::attachedRigidBody() const {
    // The search starts at the collider's own object and passes over disabled bodies, so switching
    // off the nearest one can attach the collider to a body further up, or to none, which makes it
    // static.
    for (SceneObject* o = &object(); o; o = o->parent())
        for (auto* b : o->getComponents<RigidBody>())
            if (b->isActiveAndEnabled()) return b;
    return nullptr;
}

void Collider::onEnable() {
    if (auto* m = physicsModule()) m->addCollider(*this);
}

void Collider::onDisable() {
    if (auto* m = physicsModule()) m->removeCollider(*this);
}

// ---- Physics ----------------------------------------------------------------------------------

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      unsigned layerMask, bool hitTriggers) {
    // Reset first, so a miss or a missing module leaves nothing from an earlier cast in a reused
    // hit.
    hit = RaycastHit{};
    auto* m = physicsModule();
    return m && m->raycast(origin, direction, maxDistance, hit, layerMask, hitTriggers);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, unsigned layerMask,
                      bool hitTriggers) {
    RaycastHit hit;
    return raycast(origin, direction, maxDistance, hit, layerMask, hitTriggers);
}

Vec3 Physics::gravity() {
    auto* m = physicsModule();
    // Without a module this fixed value is returned, and setGravity has no effect on it.
    return m ? m->gravity() : Vec3(0, -9.81f, 0);
}

void Physics::setGravity(const Vec3& g) {
    if (auto* m = physicsModule()) m->setGravity(g);
}

void Physics::syncTransforms() {
    if (auto* m = physicsModule()) m->syncTransforms();
}

// ---- PhysicsProbe -----------------------------------------------------------------------------

void PhysicsProbe::onTriggerEnter(const TriggerInfo& t) {
    logInfo("{} trigger enter {}", label, t.object->name());
}
void PhysicsProbe::onTriggerExit(const TriggerInfo& t) {
    logInfo("{} trigger exit {}", label, t.object->name());
}
void PhysicsProbe::onContactBegin(const ContactInfo& c) { logInfo("{} contact {}", label, c.object->name()); }

void PhysicsProbe::CastForward(float distance) {
    RaycastHit hit;
    // Uses the default mask and flag, so triggers and layer 2 are passed over. The logged name is
    // the body's object when the collider belongs to a body.
    if (Physics::raycast(transform().position(), transform().forward(), distance, hit))
        logInfo("{} ray hit {} {:.2f}", label, hit.object->name(), hit.distance);
    else
        logInfo("{} ray miss", label);
}

} // namespace ws
