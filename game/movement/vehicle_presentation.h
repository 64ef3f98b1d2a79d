#pragma once
// Small presentation pieces for vehicles and screen widgets: wheels that copy one driver wheel,
// an engine sound whose pitch follows the body's speed, and a widget the player can drag about.
#include "engine/core/object.h"

#include <vector>

namespace ws {

// Only the driver wheel needs turning (by an animation or another component); every other wheel
// copies it each frame. Spin wheels take its angle about x alone, front wheels the whole local
// rotation, steering included.
class RotationForWheel : public Behaviour {
public:
    Handle<SceneObject> Wheeeel;                      // the driver wheel
    std::vector<Handle<SceneObject>> wheeelarray;     // copy the spin only
    std::vector<Handle<SceneObject>> FrontWheelArray; // copy spin and steering

    void onUpdate() override;

private:
    // The rotations made from the driver's last seen one (a standing train's wheels do not turn).
    Quat seen_{0, 0, 0, 0}, spin_{1, 0, 0, 0}, whole_{1, 0, 0, 0};
    Vec3 angles_{0};
    bool spinMade_ = false, wholeMade_ = false;
};

// Raises the engine's pitch with the speed of the object's rigid body, without an upper limit.
class VehicleSound : public Behaviour {
public:
    float minPitch = 0.5f;
    float maxPitch = 1.0f;
    float maxSpeed = 8.0f; // units per second at which the pitch reaches maxPitch
    float pitchModifier = 0;
    float currentSpeed = 0;

    void onStart() override;
    void onUpdate() override;
};

// Moves its widget by every drag step's pointer movement, pixel for pixel.
class Draggable : public Behaviour {
public:
    void onDrag(const PointerEvent& e) override;
};

namespace wheels {
// A local rotation's Euler angles (degrees, each in [0, 360)). Of the two triples that give the
// same rotation, the one with the least turn about y and z: a wheel spun past 90 degrees reads as
// (120, 0, 0), not (60, 180, 180), so a copy of its x angle keeps turning the same way.
Vec3 localAngles(const Quat& q);
} // namespace wheels

void registerVehiclePresentationTypes();

} // namespace ws
