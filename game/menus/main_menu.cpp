/*
 * Handles the main menu's buttons: a handler typically plays the click and then loads a scene,
 * opens a link or quits. The component keeps nothing between presses except the clip; the one
 * lasting mark is a preference flag set at start. The handlers are reached through the names given
 * in registerMainMenu.
 */
#include "game/menus/main_menu.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"
#include "game/menus/click_sound.h"
#include "game/play/catalogue.h"

namespace ws {

void MainMenu::onStart() {
    // The start that finds the flag at 0 sets it to 1 and saves, so later starts skip the whole
    // block.
    if (prefs().getInt(keys::ShowAddCb) == 0) {
        Log::info("Do Nothing");
        prefs().setInt(keys::ShowAddCb, 1);
        prefs().save();
    }
}

void MainMenu::PlayButton_OnClickListener() {
    playClickSound(clickSound);
    loadScene(scenes::CarChoose);
}

void MainMenu::MoreButton_OnClickListener() {
    playClickSound(clickSound);
    UrlOpener::open(AdNetwork::moreAppsLink());
}

void MainMenu::FeedbackButton_OnClickListener() { playClickSound(clickSound); }

void MainMenu::SendFeedbackMail() {}

void MainMenu::Exit_YesButton_OnClickListener() {
    playClickSound(clickSound);
    Application::quit();
}

// The confirmation panel itself is closed by the button's own wiring.
void MainMenu::Exit_NoButton_OnClickListener() { playClickSound(clickSound); }

// The address is looked up at each press rather than kept in the component.
void MainMenu::Privacy() { UrlOpener::open(Settings::get().getString("privacy.url")); }

void MainMenu::back() { loadScene(scenes::Loading); }

// The registered strings stand apart from the C++ names: renaming a method leaves them as they
// are, while changing a string breaks whatever refers to the method by it.
void registerMainMenu() {
    types()
        .add<MainMenu>("MainMenu")
        .field("clickSound", &MainMenu::clickSound)
        .op("PlayButton_OnClickListener", &MainMenu::PlayButton_OnClickListener)
        .op("MoreButton_OnClickListener", &MainMenu::MoreButton_OnClickListener)
        .op("FeedbackButton_OnClickListener", &MainMenu::FeedbackButton_OnClickListener)
        .op("SendFeedbackMail", &MainMenu::SendFeedbackMail)
        .op("Exit_YesButton_OnClickListener", &MainMenu::Exit_YesButton_OnClickListener)
        .op("Exit_NoButton_OnClickListener", &MainMenu::Exit_NoButton_OnClickListener)
        .op("Privacy", &MainMenu::Privacy)
        .op("back", &MainMenu::back);
}

} // namespace ws
