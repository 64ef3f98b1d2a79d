/*
 * Runs a level's flow by switching panel objects on and off and loading other scenes.
 * `ActiveBusOn` picks the train at creation, `onStart` opens with the tutorial or the objective
 * panel, and the button handlers take over from there. Results reach the next scene through the
 * preference store: both level endings hide the two canvases, wait in a routine, write `LevelEnd`,
 * save, and then load. Pause and help share `Time::timeScale`, so each handler that leaves them
 * puts it back to 1.
 */
#include "game/play/game_controller.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/ads/ad_network.h"
#include "game/play/catalogue.h"
#include "game/play/level_countdown.h"
#include "game/play/play_services.h"

#include <cstring>

namespace ws {

namespace {} // namespace

// An unknown or empty stored name gives index -1 and leaves the trains as the scene has them.
void GameController::ActiveBusOn() {
    const int i = values::trainIndex(prefs().getString(keys::SelectedCars));
    if (i >= 0 && size_t(i) < Active_Bus_For_CamraView.size())
        setActive(Active_Bus_For_CamraView[size_t(i)], true);
}

void GameController::onStart() {
    auto& store = prefs();
    store.setInt(keys::TimeUp, 0);
    store.save();
    if (store.getInt(keys::Tutorial) == 1) {
        setActive(Toturial, false);
        setActive(ObjectiveDialouge, true);
        setActive(MainCanves, false);
    } else {
        // The flag is saved as the tutorial opens, so it isn't shown again even when the player
        // leaves before closing it.
        setActive(Toturial, true);
        setActive(ObjectiveDialouge, false);
        store.setInt(keys::Tutorial, 1);
        store.save();
    }
    currentindexcamra = 0;
}

void GameController::TutorialCancel_Button_Click() {
    setActive(ObjectiveDialouge, true);
    setActive(Toturial, false);
}

void GameController::ObjectiveDialogueOk_Button_Click() {
    setActive(MainCanves, true);
    setActive(ObjectiveDialouge, false);
}

void GameController::Help_Dialogue() {
    setActive(Help_Dialogue_, true);
    Time::timeScale = 0;
}

void GameController::Help_Ok_Button_Click() {
    setActive(Help_Dialogue_, false);
    Time::timeScale = 1;
}

// Does nothing when the handle is dead or the object has no `Timer`.
void GameController::setCountdownEnabled(bool on) {
    if (SceneObject* t = Timeee.get())
        if (Timer* timer = t->getComponent<Timer>()) timer->setEnabled(on);
}

void GameController::PauseBtn() {
    Time::timeScale = 0;
    setActive(PauseDialogue, true);
    setCountdownEnabled(false);
    if (auto* source = getComponent<AudioSource>(); source && ClickSound) source->playOneShot(ClickSound);
    AdNetwork::Game_Over_Pause_Ads_opt_3();
}

void GameController::ResumeBtn() {
    Time::timeScale = 1;
    setActive(PauseDialogue, false);
    setCountdownEnabled(true);
}

void GameController::HomeBtn() {
    // The pause left the time scale at 0 and it is global, so it is reset before another scene
    // loads.
    Time::timeScale = 1;
    loadScene(scenes::Home);
}

void GameController::RestartBtn() {
    Time::timeScale = 1;
    loadScene(scenes::GamePlay);
}

void GameController::switchcamra() {
    // With 3 views the index goes 0, 1, 2 and then reaches 3, which switches them all off and
    // returns to view 0. On a plain step the new view goes on before the old one goes off.
    currentindexcamra += 1;
    Log::info("camrain");
    int count = static_cast<int>(Cams_view.size());
    if (count == 0) {
        currentindexcamra = 0;
        return;
    }
    if (currentindexcamra < count) {
        setActive(Cams_view[size_t(currentindexcamra)], true);
        setActive(Cams_view[size_t(currentindexcamra - 1)], false);
    } else {
        for (auto& v : Cams_view) setActive(v, false);
        currentindexcamra = 0;
        setActive(Cams_view[0], true);
    }
}

void GameController::PlayMusic() {
    if (AudioSource* source = mainCameraAudio(); source && music) source->playOneShot(music);
}

void GameController::NextObjective_Message_Display() {
    SceneObject* panel = ObjectiveDialouge.get();
    if (!panel) return;
    panel->setActive(true);
    // No button press is needed to close this message: the routine started below hides the panel.
    if (SceneObject* second = panel->child(1)) second->setActive(false);
    SceneObject* content = panel->child(0);
    if (Text* line = content && content->child(1) ? content->child(1)->getComponent<Text>() : nullptr)
        line->text = kStationMessage;
    startRoutine(Delay_for_Message());
}

Routine GameController::Delay_for_Message() {
    co_await waitSeconds(1.0);
    setActive(ObjectiveDialouge, false);
}

void GameController::LevelCompleted() {
    setActive(MainCanves, false);
    setActive(GeneralCanvas, false);
    startRoutine(LevelCompleteDelay());
}

Routine GameController::LevelCompleteDelay() {
    co_await waitSeconds(4.0);
    auto& store = prefs();
    // Saved before the load, since the result screen reads this key to tell a completion from a
    // failure.
    store.setString(keys::LevelEnd, values::Complete);
    store.save();
    loadScene(scenes::LevelEnd);
}

void GameController::LevelFailed() {
    setActive(MainCanves, false);
    setActive(GeneralCanvas, false);
    setActive(FailDialouge, true);
    startRoutine(Delay());
}

Routine GameController::Delay() {
    co_await waitSeconds(2.0);
    auto& store = prefs();
    store.setString(keys::LevelEnd, values::GameOver);
    store.save();
    loadScene(scenes::LevelEnd);
}

void BroadCasted_Messages::Load_FinalScene() { loadScene(scenes::LevelEnd); }

void BroadCasted_Messages::Load_Home() { loadScene(scenes::Home); }

void enableComponent::onStart() {
    int level = prefs().getInt(keys::Level);
    SceneObject* first = object().child(0);
    // In the generated gameplay scene this is `Wagons` under `Yard`.
    SceneObject* target = first ? first->child(1) : nullptr;
    if (!target) return;
    target->setActive(level == 3 || level == 5 || level == 8 || level == 10);
}

} // namespace ws
