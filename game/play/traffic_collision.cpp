/*
 * Fails the level when the train body touches the object carrying this component, be it traffic or
 * water. onContactBegin hands the other body to contactWith, which reports the failure, and rearm
 * limits how often the crash is felt and heard.
 */
#include "game/play/traffic_collision.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform_services.h"
#include "game/play/catalogue.h"
#include "sdk/pathmover/path_mover.h"

namespace ws {

void TrafficCollision::onContactBegin(const ContactInfo& contact) {
    if (SceneObject* other = contact.bodyObject()) contactWith(*other);
}

void TrafficCollision::contactWith(SceneObject& other) {
    if (other.name() != names::TrainBody) return;
    if (object().name() == names::Water) {
        Log::info("water Collision");
    } else {
        std::string line = "Traffic" + other.name();
        Log::info(line);
        // Only traffic is halted, and either component may be absent.
        if (auto* mover = getComponent<PathMover>()) mover->setEnabled(false);
        if (auto* anim = getComponent<Animation>()) anim->stop();
        Log::info(line);
    }
    if (SceneObject* gc = SceneObject::find(names::GameController)) gc->sendMessage("LevelFailed");
    // LevelFailed goes out on every train contact; only vibration and sound wait for rearm's four
    // seconds.
    if (delay) {
        Handheld::vibrate();
        delay = false;
        startRoutine(rearm());
        if (auto* source = other.getComponent<AudioSource>(); source && crashSound)
            source->playOneShot(crashSound);
    }
}

Routine TrafficCollision::rearm() {
    co_await waitSeconds(4.0);
    delay = true;
}

} // namespace ws
