#pragma once
// The one wheel of a car that is turned by the car's own movement. Every frame it adds the
// distance the car rolled along its heading since the last frame, as an angle about the wheel's
// local x axis (distance / radius); the car's other wheels copy it through `RotationForWheel`.
// Put it on the driver wheel, a descendant of the car, ahead of the `RotationForWheel` that
// copies it, so the car has moved and the copies see this frame's angle.
#include "engine/core/object.h"

namespace ws {

class DriverWheel : public Behaviour {
public:
    Handle<SceneObject> car; // whose movement turns the wheel; empty: the wheel's parent
    float radius = 0.5f;     // world units, above 0
    float angle = 0;         // degrees about the local x axis, in [0, 360)

    void onEnable() override;
    void onStart() override;
    void onUpdate() override;

private:
    SceneObject* mover();
    Vec3 last_{0};
    bool placed_ = false;
};

namespace driverwheel {
// The angle after rolling `distance` (negative: backwards) on a wheel of `radius`, in [0, 360).
float rolled(float angleDegrees, float distance, float radius);
// The distance a car rolled from `from` to `to` along its forward axis (sideways drift and
// height changes do not turn wheels).
float alongHeading(const Vec3& from, const Vec3& to, const Quat& heading);
} // namespace driverwheel

} // namespace ws
