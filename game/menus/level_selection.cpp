#include "game/menus/level_selection.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ad_network.h"
#include "game/menus/click_sound.h"
#include "game/play/catalogue.h"

namespace ws {

namespace {
constexpr int kLastLevel = 10;
}

void MissionSelection::onCreate() {
    // An ad may show as the picker opens.
    AdNetwork::Game_Over_Pause_Ads_opt_3();
}

void MissionSelection::onStart() {
    // Saved later by whatever saves next (a level press saves at once).
    if (prefs().getInt(keys::UnlockedLevels) == 0) prefs().setInt(keys::UnlockedLevels, 1);
    unlocking_no = prefs().getInt(keys::UnlockedLevels);
    for (int i = 0; i < unlocking_no && i < int(Buttons.size()); ++i) {
        SceneObject* button = Buttons[size_t(i)].get();
        if (!button) continue;
        if (SceneObject* overlay = button->child(0)) overlay->setActive(false);
    }
}

void MissionSelection::myBtnUpFunctions(int btn) {
    // The lock check reads the store, not unlocking_no, so progress made meanwhile counts.
    if (prefs().getInt(keys::UnlockedLevels) < btn) return;
    // A bound value outside the levels would start a level that does not exist.
    if (btn < 1 || btn > kLastLevel) return;
    playClickSound(clickSound);
    prefs().setInt(keys::Level, btn);
    prefs().save();
    if (auto* img = loadingImage.get()) img->setActive(true);
    loadScene(scenes::GamePlay);
    logInfo("Button---Level_No.{}", btn);
}

void MissionSelection::BackButton_OnClickListener() {
    if (auto* img = loadingImage.get()) img->setActive(true);
    loadScene(scenes::MainMenu);
}

void registerMissionSelection() {
    types()
        .add<MissionSelection>("MissionSelection")
        .field("clickSound", &MissionSelection::clickSound)
        .field("loadingImage", &MissionSelection::loadingImage)
        .field("Buttons", &MissionSelection::Buttons)
        .field("unlocking_no", &MissionSelection::unlocking_no)
        .field("levelNum", &MissionSelection::levelNum)
        .field("BackButton", &MissionSelection::BackButton)
        .op("myBtnUpFunctions", &MissionSelection::myBtnUpFunctions)
        .op("BackButton_OnClickListener", &MissionSelection::BackButton_OnClickListener);
}

} // namespace ws
