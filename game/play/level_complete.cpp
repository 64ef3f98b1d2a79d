/*
 * Settles the outcome of the level just played once, when the screen starts, and afterwards only
 * reacts to button presses. The outcome arrives through the preference store, where the countdown,
 * for one, writes it before loading this scene. The stored level number also carries the choice
 * back to the gameplay scene: going on changes it before the load, while a retry leaves it alone
 * so the same level runs again.
 */
#include "game/play/level_complete.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ad_network.h"
#include "game/menus/click_sound.h"
#include "game/play/catalogue.h"
#include "game/play/play_services.h"

namespace ws {

namespace {} // namespace

void LevelCompleteScript::onCreate() { AdNetwork::Kestrel_Ad_Show(); }

void LevelCompleteScript::onStart() {
    auto& store = prefs();
    if (store.getInt(keys::Rate) == 1) {
        setActive(RateDialog, false);
        setActive(dialogue, true);
    } else {
        setActive(RateDialog, true);
        setActive(dialogue, false);
    }
    // Any value other than the game-over one counts as a completion. The countdown clears the
    // entry when a level starts, so an earlier failure does not carry over.
    if (store.getString(keys::LevelEnd) == values::GameOver) {
        setActive(overText, true);
        setActive(CompleteText, false);
        setActive(NextButton, false);
        if (store.getInt(keys::TimeUp) == 1) setActive(TimesUptext, true);
    } else {
        setActive(overText, false);
        setActive(TimesUptext, false);
        setActive(CompleteText, true);
        setActive(NextButton, true);
        int unlocked = store.getInt(keys::UnlockedLevels);
        int level = store.getInt(keys::Level);
        // Only completing the newest open level opens another: with 4 unlocked, finishing level 4
        // stores 5, while replaying level 2 leaves 4.
        if (unlocked == level) {
            if (unlocked > 9) {
                store.setInt(keys::UnlockedLevels, kLevelCount);
            } else {
                store.setInt(keys::UnlockedLevels, unlocked + 1);
                store.save();
            }
        }
    }
    Log::info("pref" + std::to_string(store.getInt(keys::Level)));
}

LevelCompleteScript::NextStep LevelCompleteScript::nextAfter(int level) {
    // After the last level, and for a stored number that names no level before it, the player
    // goes back to choosing; otherwise on to the following level.
    if (level >= 0 && level < kLevelCount) return {level + 1, scenes::GamePlay};
    return {1, scenes::LevelSelection};
}

void LevelCompleteScript::NextButton_OnClickListener() {
    playClick();
    Log::info("im");
    auto& store = prefs();
    NextStep next = nextAfter(store.getInt(keys::Level));
    // Must be stored before the gameplay scene starts, because its countdown and objectives read
    // the level from the store.
    store.setInt(keys::Level, next.level);
    store.save();
    loadScene(next.scene);
    setActive(loading, true);
}

void LevelCompleteScript::RefreshButton_OnClickListener() {
    playClick();
    setActive(loading, true);
    loadScene(scenes::GamePlay);
}

void LevelCompleteScript::homeButton_OnClickListener() {
    playClick();
    setActive(loading, true);
    loadScene(scenes::Home);
}

void LevelCompleteScript::RateDialogYesButton_YesButton_OnClickListener() {
    playClick();
    UrlOpener::open(AdNetwork::rateUsLink());
    auto& store = prefs();
    // onStart looks for this 1, so later result screens go straight to the buttons.
    store.setInt(keys::Rate, 1);
    store.save();
    setActive(RateDialog, false);
    setActive(dialogue, true);
}

// Stores nothing, so the prompt comes back on the next result screen.
void LevelCompleteScript::RateDialogNoButton_NoButton_OnClickListener() {
    playClick();
    setActive(RateDialog, false);
    setActive(dialogue, true);
}

void LevelCompleteScript::playClick() { playClickSound(clickSound); }

} // namespace ws
