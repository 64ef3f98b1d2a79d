/*
 * Turns a wheel by the distance its car moved between two updates. Each update projects the car's
 * step since the last one on its heading, converts it to an angle and writes that as the wheel's
 * local rotation. Enabling records the starting position, so the first update measures from there.
 */
#include "game/movement/driver_wheel.h"

#include "engine/log/log.h"

#include <cmath>

namespace ws {

namespace driverwheel {

float rolled(float angleDegrees, float distance, float radius) {
    if (!(radius > 0)) return angleDegrees;
    // Distance over radius is the turn in radians: 0.5 units on a 0.5 radius add about 57.3
    // degrees. fmod keeps the sign, so a backwards roll can leave -10, which becomes 350.
    double a = std::fmod(double(angleDegrees) + glm::degrees(double(distance) / double(radius)), 360.0);
    if (a < 0) a += 360.0;
    // A tiny negative remainder plus 360 rounds to exactly 360.
    if (a >= 360.0) a = 0;
    return float(a);
}

float alongHeading(const Vec3& from, const Vec3& to, const Quat& heading) {
    return glm::dot(to - from, heading * Vec3(0, 0, 1));
}

} // namespace driverwheel

SceneObject* DriverWheel::mover() {
    if (SceneObject* c = car.get()) return c;
    return object().parent();
}

void DriverWheel::onEnable() {
    // A car switched off and on again may stand somewhere else: the wheel turns only with what
    // it rolls from here.
    placed_ = false;
    if (SceneObject* c = mover()) {
        last_ = c->transform().position();
        placed_ = true;
    }
}

void DriverWheel::onStart() {
    if (!(radius > 0))
        logError("DriverWheel on {}: the radius must be above 0 (the wheel stays still)", object().name());
    if (!mover()) logError("DriverWheel on {}: no car to take the movement from", object().name());
}

void DriverWheel::onUpdate() {
    SceneObject* c = mover();
    if (!c) return;
    const Vec3 now = c->transform().position();
    if (placed_)
        angle = driverwheel::rolled(angle, driverwheel::alongHeading(last_, now, c->transform().rotation()),
                                    radius);
    last_ = now;
    placed_ = true;
    transform().setLocalRotation(quatFromEuler(Vec3(angle, 0, 0)));
}

} // namespace ws
