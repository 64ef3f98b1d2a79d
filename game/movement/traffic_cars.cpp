/*
 * Tells a traffic car to hold or to drive on. One rule reacts to bodies entering and leaving a
 * trigger volume, the other casts a ray ahead every update, and both send their message through
 * tell.
 */
#include "game/movement/traffic_cars.h"

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "game/play/catalogue.h"

namespace ws {

namespace traffic {

void tell(SceneObject& car, const char* message, bool& reported) {
    // The message goes out first, so it is sent on every call; the flag silences only the log.
    if (car.sendMessage(message) > 0 || reported) return;
    reported = true;
    logError("{}: no receiver for {}", car.path(), message);
}

} // namespace traffic

void TrafficControllerAI::onTriggerEnter(const TriggerInfo& t) {
    if (t.object && t.object->compareTag(names::TrainTag))
        traffic::tell(object(), "Pause", pauseReported_);
    else
        traffic::tell(object(), "Resume", resumeReported_);
}

void TrafficControllerAI::onTriggerExit(const TriggerInfo& t) {
    if (t.object && t.object->compareTag(names::TrainTag)) traffic::tell(object(), "Resume", resumeReported_);
}

void Traffic_RayCast::onUpdate() {
    const Vec3 origin = transform().position();
    const Vec3 direction = transform().forward();
    Debug::drawRay(origin, direction * LookAhead, Color{1, 0, 0, 1});
    RaycastHit hit;
    // Nothing in range, a hit without an object and an object with another tag all lead to
    // "Resume".
    if (Physics::raycast(origin, direction, LookAhead, hit) && hit.object && hit.object->compareTag(tag)) {
        Log::info("Close to enemy");
        traffic::tell(object(), "Pause", pauseReported_);
    } else {
        traffic::tell(object(), "Resume", resumeReported_);
    }
}

} // namespace ws
