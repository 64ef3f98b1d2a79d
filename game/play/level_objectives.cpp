/*
 * Sets up the played level's sky and route from the stored level number, then lets the station
 * markers drive progress. The sky is chosen on creation and the objective set on start. From there
 * each marker reacts to the train by itself, activating its successor and telling the game
 * controller by message name, until the marker flagged as last reports the level complete.
 */
#include "game/play/level_objectives.h"

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "game/play/catalogue.h"

namespace ws {

int LevelObjectivesManager::skyIndexForLevel(int level) {
    // Six skies serve ten levels, starting over at level 7: level 8 reads element 7 and gets sky
    // 1.
    static const int sky[] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3};
    if (level < 1 || level > kLevelCount) return -1;
    return sky[level - 1];
}

void LevelObjectivesManager::ChangePossition() {
    int index = skyIndexForLevel(prefs().getInt(keys::Level));
    // A level outside the range keeps whatever sky is already set.
    if (index < 0) return;
    if (index >= static_cast<int>(SkyBoxes.size()) || !SkyBoxes[size_t(index)]) {
        logError("LevelObjectivesManager: no sky {} for level {}", index, prefs().getInt(keys::Level));
        return;
    }
    RenderSettings::setSkybox(SkyBoxes[size_t(index)]);
}

void LevelObjectivesManager::onStart() {
    int level = prefs().getInt(keys::Level);
    Log::info(std::to_string(level));
    // Every set goes off first, so a set left active in the scene cannot show its markers beside
    // the chosen one.
    for (auto& set : Level_Objectives)
        if (SceneObject* o = set.get()) o->setActive(false);
    // The game only ever stores levels it has; any other number (a store from elsewhere, the
    // scene opened on its own) plays the first level's route rather than an empty track.
    int index = level - 1;
    if (index < 0 || index >= static_cast<int>(Level_Objectives.size())) {
        logInfo("level {} has no objective set; the first level's is shown", level);
        index = 0;
    }
    // Checked again because the fallback to 0 is still out of range when the list is empty.
    if (index < static_cast<int>(Level_Objectives.size()))
        if (SceneObject* o = Level_Objectives[size_t(index)].get()) o->setActive(true);
}

void LevelObjectivesManager::ActiveBusOn() {
    // There is no early exit, so the last active bus in the list wins; with none active, the
    // previous value stays.
    for (auto& bus : ActiveBusArray)
        if (SceneObject* o = bus.get(); o && o->activeInHierarchy()) ActiveBusss = bus;
}

void LevelObjectives::onStart() {
    Log::info((Enum_Vlaue == SelectAnimationsss::pickup ? "Pick--Up" : "Drop--Up") + object().name());
}

void LevelObjectives::onTriggerEnter(const TriggerInfo& other) {
    if (other.object) bodyEntered(*other.object);
}

void LevelObjectives::bodyEntered(SceneObject& other) {
    if (!other.compareTag(names::TrainTag)) return;
    if (Enum_Vlaue == SelectAnimationsss::pickup) {
        // The hidden gate is also what tells the station cue and the beacon that this marker has
        // been passed.
        if (auto* r = getComponent<MeshRenderer>()) r->setEnabled(false);
        // Without a next target the marker object stays active and only its gate disappears.
        if (SceneObject* next = NextTarget.get()) {
            if (SceneObject* gc = Game_Controller.get()) gc->sendMessage("NextObjective_Message_Display");
            next->setActive(true);
            object().setActive(false);
        }
    }
    // Tested apart from the kind of marker, so a Drop marker can end the level too.
    if (isLatTraget) {
        startRoutine(lastTargetReached());
        Log::info("islasttarget");
    }
}

Routine LevelObjectives::lastTargetReached() {
    co_await waitSeconds(0.2);
    // The controller is looked up after the wait, so one that has gone in the meantime is skipped.
    if (SceneObject* gc = Game_Controller.get()) gc->sendMessage("LevelCompleted");
}

} // namespace ws
