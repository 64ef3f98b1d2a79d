/*
 * Picks the train for the free ride as the scene is created: the stored name is checked against
 * the known trains, the matching scene object is activated and the others are deactivated. The
 * store is only read, so falling back to the green train does not change the player's saved
 * choice.
 */
#include "game/menus/free_ride.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"

namespace ws {

std::string FreeRideController::trainToDrive(const std::string& stored) {
    return values::trainIndex(stored) >= 0 ? stored : std::string(values::GreenTrain);
}

std::string FreeRideController::displayName(const std::string& train) {
    if (train == values::GreenTrain) return "Green Train";
    if (train == values::RedTrain) return "Red Train";
    if (train == values::YellowTrain) return "Yellow Train";
    return {};
}

void FreeRideController::onCreate() {
    const std::string stored = prefs().getString(keys::SelectedCars);
    const std::string train = trainToDrive(stored);
    // An empty store (the scene opened before any pick) or a name from elsewhere still rides.
    if (train != stored) logInfo("free ride: no train \"{}\", the green train runs", stored);
    bool shown = false;
    for (auto& h : Trains) {
        SceneObject* t = h.get();
        if (!t) continue;
        // The shown flag lets only the first match through, so a second object with the same name
        // is switched off instead of running alongside it.
        const bool on = !shown && t->name() == train;
        t->setActive(on);
        shown = shown || on;
    }
    if (!shown) logError("free ride: the scene has no train named {}", train);
    // The label names the chosen train even when the scene had no object for it.
    if (Text* label = TrainName.get()) label->text = displayName(train);
}

void registerFreeRideController() {
    types()
        .add<FreeRideController>("FreeRideController")
        .field("Trains", &FreeRideController::Trains)
        .field("TrainName", &FreeRideController::TrainName);
}

} // namespace ws
