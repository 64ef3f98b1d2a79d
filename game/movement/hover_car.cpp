/*
 * Holds a rigid body up with a force at each hover point, drives it from two input axes and
 * applies jump forces. onStart finds the body and the ground mask; onUpdate turns the axes into a
 * thrust and a turn, which onFixedUpdate applies in the physics step together with the lift. That
 * step also stores what each ray found, for onLateUpdate to draw. The two jump classes share no
 * state with the hover control and look their body up at the moment of the jump.
 */
#include "game/movement/hover_car.h"

#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"

#include <cmath>

namespace ws {

namespace {

constexpr Vec3 kUp{0, 1, 0};
const Color kGround{0, 1, 0, 1};
const Color kNoGround{1, 0, 0, 1};

// Three rings, one per axis plane.
void drawSphere(const Vec3& c, float r, const Color& color) {
    constexpr int n = 16;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < n; ++i) {
            float a0 = 2 * float(M_PI) * i / n, a1 = 2 * float(M_PI) * (i + 1) / n;
            auto at = [&](float a) {
                float s = std::sin(a) * r, k = std::cos(a) * r;
                return axis == 0 ? c + Vec3(0, s, k) : axis == 1 ? c + Vec3(s, 0, k) : c + Vec3(s, k, 0);
            };
            Debug::drawLine(at(a0), at(a1), color);
        }
    }
}

RigidBody* bodyOf(SceneObject& o) { return o.getComponent<RigidBody>(); }

} // namespace

int32_t HoverCarControl::layerMaskWithout(int charactersLayer) {
    // Shifts count modulo 32 as the mask's own width does, so "no such layer" (-1) is layer 31.
    const int shift = ((charactersLayer % 32) + 32) % 32;
    // The shift works on an unsigned 1 so that bit 31 can be cleared too. Layer 8 gives a mask
    // with every bit set but bit 8, which is -257 as a signed number.
    return static_cast<int32_t>(~(1u << shift));
}

float HoverCarControl::thrustFor(float v, float deadZone, float forwardAcl, float backwardAcl) {
    // The dead zone cuts off small values but does not rescale the rest: with a zone of 0.1 and a
    // forward factor of 100, 0.1 gives 0 and 0.2 gives 20. Backwards v is already negative, so -1
    // with a factor of 25 gives -25.
    if (v > deadZone) return v * forwardAcl;
    if (v < -deadZone) return v * backwardAcl;
    return 0;
}

float HoverCarControl::turnFor(float h, float deadZone) { return std::abs(h) > deadZone ? h : 0; }

Vec3 HoverCarControl::groundForce(float distance, float hoverForce, float hoverHeight) {
    // The lift fades linearly with distance: with a force of 9 and a height of 2 it is 9 at the
    // ground, 4.5 at distance 1 and 0 at 2. The height must not be 0, as it divides. The direction
    // is the world's up, however the vehicle is tilted.
    return kUp * hoverForce * (1 - distance / hoverHeight);
}

Vec3 HoverCarControl::noGroundForce(const Vec3& pointUp, float pointY, float centreY, float hoverForce) {
    // The full force applies here with no fading. A point level with the centre counts as not
    // below it and is pushed against its up axis.
    return centreY > pointY ? pointUp * hoverForce : pointUp * -hoverForce;
}

void HoverCarControl::onStart() {
    if (RigidBody* b = bodyOf(object()))
        m_body = object().handleOf(b);
    else
        logError("HoverCarControl on {}: no rigid body to hover", object().name());
    // This replaces the mask the registered field held before the scene started, so it must run
    // before the first raycast.
    m_layerMask = layerMaskWithout(Layers::nameToLayer("Characters"));
}

void HoverCarControl::onUpdate() {
    // Both values are overwritten each frame, not added up, so releasing the stick drops them to
    // 0. Physics steps that fall between two updates reuse the same values.
    m_currThrust = thrustFor(Input::getAxis("Vertical"), m_deadZone, m_forwardAcl, m_backwardAcl);
    CurrentTurnAngle = turnFor(Input::getAxis("Horizontal"), m_deadZone);
}

void HoverCarControl::onFixedUpdate() {
    RigidBody* body = m_body.get();
    if (!body) return;
    // Probe i belongs to hover point i, so the two lists must keep the same length.
    probes_.resize(HoverPoints.size());
    const float centreY = transform().position().y;
    for (size_t i = 0; i < HoverPoints.size(); ++i) {
        SceneObject* point = HoverPoints[i].get();
        Probe& probe = probes_[i];
        // The reset comes before the test for a missing point, so that a point that is gone leaves
        // an invalid probe and not the line of an earlier step.
        probe = Probe{};
        if (!point) continue;
        const Vec3 from = point->transform().position();
        probe.from = from;
        probe.valid = true;
        RaycastHit hit;
        Vec3 force;
        if (Physics::raycast(from, -kUp, m_StabilizedHoverHeight, hit, static_cast<unsigned>(m_layerMask))) {
            force = groundForce(hit.distance, m_hoverForce, m_StabilizedHoverHeight);
            probe.hit = true;
            probe.hitPoint = hit.point;
        } else {
            force = noGroundForce(point->transform().up(), from.y, centreY, m_hoverForce);
        }
        // The force acts at the point and not at the centre of mass, so unequal lifts also tilt
        // the body: the points nearer the ground are pushed up harder.
        body->addForceAtPosition(force, from, ForceMode::Force);
    }
    // Thrust follows the vehicle's own forward axis, so a vehicle with its nose up is also pushed
    // upwards.
    if (m_currThrust != 0) body->addForce(transform().forward() * m_currThrust, ForceMode::Force);
    if (CurrentTurnAngle != 0)
        body->addTorque(transform().up() * (CurrentTurnAngle * m_turnStrength), ForceMode::Force);
}

void HoverCarControl::onLateUpdate() {
    // The probes under the debug lines (F3): green to the ground with a ball where it was hit, red
    // the probe's whole length when nothing is under the point.
    if (!Debug::linesEnabled()) return;
    for (const Probe& p : probes_) {
        if (p.hit) {
            Debug::drawLine(p.from, p.hitPoint, kGround);
            drawSphere(p.hitPoint, 0.5f, kGround);
        } else if (p.valid) {
            Debug::drawLine(p.from, p.from - kUp * m_StabilizedHoverHeight, kNoGround);
        }
    }
}

void HoverAdvancedControls::onUpdate() {
    if (!Input::getKeyDown("space")) return;
    // The push is made once per key press, not while the key is held. A JumpForce of 10 gives 500
    // upwards; the default of 0 gives no jump.
    if (RigidBody* b = bodyOf(object())) b->addForce(kUp * float(JumpForce) * 50.0f, ForceMode::Force);
}

void HoverAdvanced_CS::onUpdate() {
    // The flag is cleared every frame, so a value set through the registered field does not last.
    jump_bool = false;
    logInfo("Do Nothing");
}

void HoverAdvanced_CS::Jump() {
    SceneObject* car = SceneObject::findWithTag("car");
    RigidBody* b = car ? bodyOf(*car) : nullptr;
    // This one test covers both a scene with no tagged car and a car with no rigid body.
    if (!b) {
        logError("HoverAdvanced_CS: no object tagged car with a rigid body to jump");
        return;
    }
    b->addForce(kUp * float(jumpforce) * 50.0f, ForceMode::Force);
}

void registerHoverTypes() {
    types()
        .add<HoverCarControl>("HoverCarControl")
        .field("m_body", &HoverCarControl::m_body)
        .field("m_deadZone", &HoverCarControl::m_deadZone)
        .field("m_hoverForce", &HoverCarControl::m_hoverForce)
        .field("m_StabilizedHoverHeight", &HoverCarControl::m_StabilizedHoverHeight)
        .field("HoverPoints", &HoverCarControl::HoverPoints)
        .field("m_forwardAcl", &HoverCarControl::m_forwardAcl)
        .field("m_backwardAcl", &HoverCarControl::m_backwardAcl)
        .field("m_currThrust", &HoverCarControl::m_currThrust)
        .field("m_turnStrength", &HoverCarControl::m_turnStrength)
        .field("CurrentTurnAngle", &HoverCarControl::CurrentTurnAngle)
        .field("m_layerMask", &HoverCarControl::m_layerMask)
        .field("LeftBreak", &HoverCarControl::LeftBreak)
        .field("RightBreak", &HoverCarControl::RightBreak);
    types()
        .add<HoverAdvancedControls>("HoverAdvancedControls")
        .field("JumpForce", &HoverAdvancedControls::JumpForce)
        .field("speed", &HoverAdvancedControls::speed);
    types()
        .add<HoverAdvanced_CS>("HoverAdvanced_CS")
        .field("jumpforce", &HoverAdvanced_CS::jumpforce)
        .field("jump_bool", &HoverAdvanced_CS::jump_bool)
        .field("speed", &HoverAdvanced_CS::speed)
        .op("Jump", &HoverAdvanced_CS::Jump);
}

} // namespace ws
