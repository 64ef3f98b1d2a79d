#include "game/stations/animation_controller.h"

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/play/catalogue.h"
#include "game/stations/station_names.h"

namespace ws {

namespace {

// Switches the camera on an object; a missing object or camera is a scene fault, reported with
// what was asked so the boarding still runs to its end.
void setCameraEnabled(SceneObject* obj, bool on, const char* what) {
    if (!obj) {
        logError("boarding: no {} object to switch its camera {}", what, on ? "on" : "off");
        return;
    }
    if (auto* cam = obj->getComponent<Camera>())
        cam->setEnabled(on);
    else
        logError("boarding: {} has no camera to switch {}", obj->path(), on ? "on" : "off");
}

void tellLevelController(const char* message) {
    SceneObject* gc = SceneObject::find(names::GameController);
    if (!gc) {
        logError("boarding: no object named \"{}\" for {}", names::GameController, message);
        return;
    }
    if (gc->sendMessage(message) == 0) logError("boarding: {} has no receiver for {}", gc->path(), message);
}

} // namespace

void AnimationController::onStart() {
    setCameraEnabled(MainBusCam.get(), false, "MainBusCam");
    if (object().compareTag(stations::PickTag)) {
        startRoutine(endPickUp());
        if (SceneObject* hud = MainCAnves.get()) hud->setActive(false);
    } else {
        startRoutine(endDropOff());
        if (SceneObject* hud = MainCAnves.get()) hud->setActive(false);
        setCameraEnabled(SceneObject::find(stations::MapCamera), false, stations::MapCamera);
    }
}

Routine AnimationController::endPickUp() {
    co_await waitSeconds(stations::BoardingDuration);
    if (SceneObject* bus = SceneObject::find(names::TrainBody)) {
        if (auto* body = bus->getComponent<RigidBody>())
            body->isKinematic = false;
        else
            logError("boarding: {} has no rigid body to release", bus->path());
    } else {
        logError("boarding: no object named \"{}\" to release", names::TrainBody);
    }
    tellLevelController("NextObjective_Message_Display");
    if (SceneObject* hud = MainCAnves.get()) hud->setActive(true);
    // Switching our own object off ends this routine only after the current step, so the
    // driving camera below still comes back.
    object().setActive(false);
    setCameraEnabled(MainBusCam.get(), true, "MainBusCam");
}

Routine AnimationController::endDropOff() {
    co_await waitSeconds(stations::BoardingDuration);
    tellLevelController("LevelCompleted");
}

} // namespace ws
