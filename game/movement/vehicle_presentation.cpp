/*
 * Copies a driver wheel's rotation to other wheels, sets an engine's pitch from its body's speed
 * and moves a dragged widget. The wheel copy splits the driver's rotation into angles, builds a
 * spin-only and a whole rotation from them and keeps both until the driver turns.
 */
#include "game/movement/vehicle_presentation.h"

#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <cmath>
#include <cstring>

namespace ws {

namespace wheels {

namespace {
// Distance of an angle from 0, either way round.
float offZero(float d) {
    d = wrapTurn(d);
    // 350 degrees is 10 away from 0, not 350.
    return std::min(d, 360.0f - d);
}
} // namespace

Vec3 localAngles(const Quat& q) {
    Vec3 a = eulerFromQuat(q);
    Vec3 b(wrapTurn(180.0f - a.x), wrapTurn(a.y + 180.0f), wrapTurn(a.z + 180.0f));
    // The margin keeps the first triple on a near tie, so rounding alone does not switch between
    // them.
    return offZero(b.y) + offZero(b.z) < offZero(a.y) + offZero(a.z) - 1e-3f ? b : a;
}

} // namespace wheels

void RotationForWheel::onUpdate() {
    SceneObject* driver = Wheeeel.get();
    if (!driver) return;
    const Quat& q = driver->transform().localRotation();
    // The bytes are compared, so any change counts. seen_ starts as all zeros, which is no valid
    // rotation, so the first real one is always taken as new.
    if (std::memcmp(&q, &seen_, sizeof q) != 0) {
        seen_ = q;
        angles_ = wheels::localAngles(q);
        spinMade_ = wholeMade_ = false;
    }
    // Each copy is made only when a wheel takes it (most cars have no steering wheels).
    if (!wheeelarray.empty() && !spinMade_) {
        spin_ = quatFromEuler(Vec3(angles_.x, 0, 0));
        spinMade_ = true;
    }
    if (!FrontWheelArray.empty() && !wholeMade_) {
        whole_ = quatFromEuler(angles_);
        wholeMade_ = true;
    }
    for (auto& h : wheeelarray)
        if (SceneObject* w = h.get()) w->transform().setLocalRotation(spin_);
    for (auto& h : FrontWheelArray)
        if (SceneObject* w = h.get()) w->transform().setLocalRotation(whole_);
}

void VehicleSound::onStart() {
    if (!getComponent<RigidBody>())
        logError("VehicleSound on {}: no rigid body to take the speed from", object().name());
    // The start only reports what is absent; onUpdate looks both components up again each frame.
    if (!getComponent<AudioSource>()) logError("VehicleSound on {}: no audio source to pitch", object().name());
}

void VehicleSound::onUpdate() {
    RigidBody* body = getComponent<RigidBody>();
    AudioSource* source = getComponent<AudioSource>();
    if (!body || !source) return;
    currentSpeed = glm::length(body->velocity);
    pitchModifier = maxPitch - minPitch;
    // With the default values a speed of 4 gives 0.75 and 16 gives 1.5. maxSpeed must not be 0.
    source->pitch = minPitch + currentSpeed / maxSpeed * pitchModifier;
}

void Draggable::onDrag(const PointerEvent& e) {
    // With a RectTransform the step is applied in screen space; without one it is added to the
    // local position as it is, whatever the parent's scale.
    if (auto* rt = getComponent<RectTransform>())
        rt->translateScreen(e.delta);
    else
        transform().setLocalPosition(transform().localPosition() + Vec3(e.delta.x, e.delta.y, 0));
}

void registerVehiclePresentationTypes() {
    types()
        .add<RotationForWheel>("RotationForWheel")
        .field("Wheeeel", &RotationForWheel::Wheeeel)
        .field("wheeelarray", &RotationForWheel::wheeelarray)
        .field("FrontWheelArray", &RotationForWheel::FrontWheelArray);
    types()
        .add<VehicleSound>("VehicleSound")
        .field("minPitch", &VehicleSound::minPitch)
        .field("maxPitch", &VehicleSound::maxPitch)
        .field("maxSpeed", &VehicleSound::maxSpeed)
        .field("pitchModifier", &VehicleSound::pitchModifier)
        .field("currentSpeed", &VehicleSound::currentSpeed);
    types().add<Draggable>("Draggable");
}

} // namespace ws
