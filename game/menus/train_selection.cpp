/*
 * Steps through the train views and lets a train be played only if its stored lock says it is
 * open. CurrentcarIndex ties the methods together: Next and Previous move it, clear the lock
 * widgets and have Lock_Btn_State() bring the lock button back where needed, while Play and the
 * lock button act on the train it points to. Starting the picker turns level progress into stored
 * unlocks, and Play stores the chosen train's name before the level picker loads.
 */
#include "game/menus/train_selection.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ad_network.h"
#include "game/play/catalogue.h"

namespace ws {

namespace {

// A lock is open only when its key holds exactly values::Unlocked; any other string counts as
// locked.
bool unlocked(const char* key) { return prefs().getString(key) == values::Unlocked; }

} // namespace

// Gives null for an index outside the list as well as for an unset entry, so callers test the
// result before using it.
SceneObject* CarSelectionScript::view(int i) const {
    if (i < 0 || i >= int(CarSelectionCamra.size())) return nullptr;
    return CarSelectionCamra[size_t(i)].get();
}

// Has to run before Lock_Btn_State(), which leaves the button untouched for a train without a
// lock. In the other order a button just shown would be hidden again.
void CarSelectionScript::hideLockUi() {
    setActive(Dailouge, false);
    setActive(Dialouge2, false);
    setActive(LockDialogues_Btn, false);
}

void CarSelectionScript::onStart() {
    // Only the index is reset, not the views, so the scene is expected to start with the first
    // view showing.
    CurrentcarIndex = 0;
    // The two thresholds are tested separately: progress 4 stores only the red unlock, progress 6
    // stores both.
    const int progress = prefs().getInt(keys::UnlockedLevels);
    // Written again at every visit; an unlock is never taken back.
    if (progress >= 3) {
        prefs().setString(keys::RedTrainLock, values::Unlocked);
        prefs().save();
        setActive(LockDialogues_Btn, false);
    }
    if (progress >= 6) {
        prefs().setString(keys::YellowTrainLock, values::Unlocked);
        prefs().save();
        setActive(LockDialogues_Btn, false);
    }
    AdNetwork::Show_Cross_Promo();
}

void CarSelectionScript::Next_SwitchCar() {
    const int count = int(CarSelectionCamra.size());
    if (count == 0) return;
    ++CurrentcarIndex;
    if (CurrentcarIndex < count) {
        if (auto* v = view(CurrentcarIndex)) v->setActive(true);
        if (auto* v = view(CurrentcarIndex - 1)) v->setActive(false);
    } else {
        // Stepping past the last view wraps to the first: with three views the index goes 0, 1, 2,
        // 0. All views are switched off first, so none stays on beside view 0.
        for (auto& h : CarSelectionCamra) setActive(h, false);
        CurrentcarIndex = 0;
        if (auto* v = view(0)) v->setActive(true);
    }
    hideLockUi();
    Lock_Btn_State();
    SceneObject* shown = view(CurrentcarIndex);
    logInfo("naaaaaa{}", shown ? shown->name() : std::string());
}

void CarSelectionScript::Previous_SwitchCar() {
    if (CurrentcarIndex < 1) return; // Previous does not wrap
    --CurrentcarIndex;
    if (auto* v = view(CurrentcarIndex)) v->setActive(true);
    if (auto* v = view(CurrentcarIndex + 1)) v->setActive(false);
    logInfo("jhghjk{}", CurrentcarIndex);
    hideLockUi();
    Lock_Btn_State();
}

// Picks the lock by the view object's name, so renaming that object in the scene takes its train
// out of this check. A name that matches neither locked train returns early and leaves the button
// as hideLockUi() set it.
void CarSelectionScript::Lock_Btn_State() {
    SceneObject* shown = view(CurrentcarIndex);
    if (!shown) return;
    const char* key = nullptr;
    if (shown->name() == values::YellowTrain)
        key = keys::YellowTrainLock;
    else if (shown->name() == values::RedTrain)
        key = keys::RedTrainLock;
    else
        return;
    setActive(LockDialogues_Btn, !unlocked(key));
}

// The object's name is itself the stored value, so it must stay in step with whatever reads
// SelectedCars.
void CarSelectionScript::choose(int index) {
    SceneObject* v = view(index);
    if (!v) return;
    prefs().setString(keys::SelectedCars, v->name());
    prefs().save();
    logInfo("naaaaaa{}", v->name());
}

// Picks the lock by index where Lock_Btn_State() goes by name. The two agree only while red sits
// at index 1 and yellow at 2.
void CarSelectionScript::Play_Btn_Selection() {
    switch (CurrentcarIndex) {
    case 0:
        // Checked before the canvas is hidden, so a missing view leaves the picker usable instead
        // of loading on without a stored choice.
        if (!view(0)) return;
        choose(0);
        setActive(Loading_image, true);
        setActive(MainCanves, false);
        loadScene(scenes::LevelSelection);
        break;
    case 1:
    case 2: {
        const bool red = CurrentcarIndex == 1;
        // A locked train opens its dialog and returns before choose(), so the train stored earlier
        // remains the selected one.
        if (!unlocked(red ? keys::RedTrainLock : keys::YellowTrainLock)) {
            setActive(red ? Dailouge : Dialouge2, true);
            return;
        }
        if (!view(CurrentcarIndex)) return;
        choose(CurrentcarIndex);
        setActive(MainCanves, false);
        loadScene(scenes::LevelSelection);
        break;
    }
    default: break;
    }
}

void CarSelectionScript::LockDialogue_Btn() {
    // Nothing writes these two keys, so the lock button always opens the dialog of the train shown.
    if (CurrentcarIndex == 2) {
        if (prefs().getString(keys::CarotourusLock) != "carotourus_azad") setActive(Dialouge2, true);
    } else if (CurrentcarIndex == 1) {
        if (prefs().getString(keys::CompLock) != "Comp_Azad") setActive(Dailouge, true);
    }
}

void CarSelectionScript::Cancel_Btn() {
    // Cancel closes the lock dialogs.
    setActive(Dailouge, false);
    setActive(Dialouge2, false);
}

// Leaves without choose() or a lock check, so the stored train stays as the last successful Play
// left it. The same holds for Goes_Career_Mode().
void CarSelectionScript::Goes_Free_Mode() {
    loadScene(scenes::FreeMode);
    setActive(Loading_image, true);
}

void CarSelectionScript::Goes_Career_Mode() {
    loadScene(scenes::SceneChooseScreen);
    setActive(Loading_image, true);
}

// CurrentcarIndex is registered too, but a value preset through it lasts only until onStart() puts
// it back to 0.
void registerCarSelectionScript() {
    types()
        .add<CarSelectionScript>("CarSelectionScript")
        .field("CarSelectionCamra", &CarSelectionScript::CarSelectionCamra)
        .field("CurrentcarIndex", &CarSelectionScript::CurrentcarIndex)
        .field("Loading_image", &CarSelectionScript::Loading_image)
        .field("ObjectiveDialogue", &CarSelectionScript::ObjectiveDialogue)
        .field("MainCanves", &CarSelectionScript::MainCanves)
        .field("Btn1", &CarSelectionScript::Btn1)
        .field("Btn2", &CarSelectionScript::Btn2)
        .field("Dailouge", &CarSelectionScript::Dailouge)
        .field("Dialouge2", &CarSelectionScript::Dialouge2)
        .field("LockDialogues_Btn", &CarSelectionScript::LockDialogues_Btn)
        .op("Next_SwitchCar", &CarSelectionScript::Next_SwitchCar)
        .op("Previous_SwitchCar", &CarSelectionScript::Previous_SwitchCar)
        .op("Play_Btn_Selection", &CarSelectionScript::Play_Btn_Selection)
        .op("LockDialogue_Btn", &CarSelectionScript::LockDialogue_Btn)
        .op("Cancel_Btn", &CarSelectionScript::Cancel_Btn)
        .op("Goes_Free_Mode", &CarSelectionScript::Goes_Free_Mode)
        .op("Goes_Career_Mode", &CarSelectionScript::Goes_Career_Mode)
        .op("Lock_Btn_State", &CarSelectionScript::Lock_Btn_State);
}

} // namespace ws
