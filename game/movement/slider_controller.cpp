#include "game/movement/slider_controller.h"

#include "engine/ui/slider.h"
#include "game/movement/way_points.h"

namespace ws {

void SliderController::onStart() {
    // The level controller activated the chosen train while the scene was created; if several
    // are active the last one in the list is driven.
    for (auto& train : AllTrain)
        if (SceneObject* t = train.get(); t && t->activeInHierarchy()) CurrentActiveTrain = train;
}

void SliderController::onUpdate() {
    if (Slider* s = SliderObject.get()) SliderValue = s->value();
    ActiveTrain();
}

void SliderController::ActiveTrain() {
    SceneObject* train = CurrentActiveTrain.get();
    if (!train) return;
    for (auto& car : train->children()) {
        if (car->isDestroyed()) continue;
        if (auto* follower = car->getComponent<WayPath>()) follower->speed = SliderValue * kSpeedFactor;
    }
}

} // namespace ws
