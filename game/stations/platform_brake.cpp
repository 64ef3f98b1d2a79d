#include "game/stations/platform_brake.h"

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/ui/slider.h"
#include "game/movement/slider_controller.h"
#include "game/movement/way_points.h"

#include <algorithm>
#include <cmath>

namespace ws {

namespace brake {

float decelerationFor(float speed, float distance) {
    if (distance <= kStopTolerance) return kMaxDeceleration;
    return std::clamp(speed * speed / (2.0f * distance), kMinDeceleration, kMaxDeceleration);
}

float nextSpeed(float speed, float distance, float deceleration, float dt) {
    if (speed <= 0) return 0;
    if (distance <= kStopTolerance) {
        const float v = speed - kMaxDeceleration * dt;
        return v > 1e-3f ? v : 0.0f;
    }
    // Holds its speed until the braking curve that ends at the mark comes down to it.
    const float v = std::min(speed, std::sqrt(2.0f * deceleration * distance));
    return std::max(v, std::min(speed, kCreepSpeed));
}

} // namespace brake

namespace {

// Along the locomotive's heading, on the ground plane: how far it still has to go to the mark.
float distanceToMark(const Transform& loco, const Vec3& mark) {
    Vec3 forward = loco.rotation() * Vec3(0, 0, 1);
    forward.y = 0;
    if (glm::length(forward) < 1e-4f) return 0;
    Vec3 to = mark - loco.position();
    to.y = 0;
    return glm::dot(to, glm::normalize(forward));
}

} // namespace

void PlatformBrake::onLateUpdate() {
    if (state_ == State::Done) return;
    SliderController* throttle = Throttle.get();
    SceneObject* train = throttle ? throttle->CurrentActiveTrain.get() : nullptr;
    if (!throttle || !train || train->children().empty()) {
        logError("{}: no throttle with a train in play to brake", object().path());
        state_ = State::Done;
        return;
    }
    const bool hudShown = throttle->object().activeInHierarchy();
    if (hudShown) {
        // A stop that keeps the HUD up needs no brake; after one that hid it the player takes
        // over from rest.
        if (state_ == State::Braking) {
            if (Slider* s = throttle->SliderObject.get()) s->setValue(s->minValue);
            throttle->SliderValue = 0;
            throttle->ActiveTrain();
        }
        state_ = State::Done;
        return;
    }
    SceneObject* loco = train->children().front().get();
    auto* lead = loco->getComponent<WayPath>();
    SceneObject* mark = StopPoint.get();
    if (!lead || !mark) {
        logError("{}: {}", object().path(),
                 lead ? "no StopPoint to brake to" : "the locomotive has no WayPath");
        state_ = State::Done;
        return;
    }
    const float distance = distanceToMark(loco->transform(), mark->transform().position());
    if (state_ == State::Waiting) {
        deceleration = brake::decelerationFor(lead->speed, distance);
        state_ = State::Braking;
    }
    const float v = brake::nextSpeed(lead->speed, distance, deceleration, Time::deltaTime);
    for (auto& car : train->children()) {
        if (car->isDestroyed()) continue;
        if (auto* follower = car->getComponent<WayPath>()) follower->speed = v;
    }
}

} // namespace ws
