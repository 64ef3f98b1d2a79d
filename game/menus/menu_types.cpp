/*
 * Puts the menu components into the shared type registry through one call. Most screens bring
 * their own register function, which lists their fields and operations; the two music types are
 * described here directly.
 */
#include "game/menus/menu_types.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"
#include "game/menus/boot_screen.h"
#include "game/menus/career_summary.h"
#include "game/menus/free_ride.h"
#include "game/menus/hover_park.h"
#include "game/menus/level_selection.h"
#include "game/menus/locked_level_hint.h"
#include "game/menus/locked_play_look.h"
#include "game/menus/main_menu.h"
#include "game/menus/menu_music.h"
#include "game/menus/panel_switch.h"
#include "game/menus/scene_switch.h"
#include "game/menus/settings_panel.h"
#include "game/menus/train_selection.h"

namespace ws {

void registerMenuTypes() {
    registerLoading();
    registerMainMenu();
    registerMissionSelection();
    registerCarSelectionScript();
    registerPanelSwitch();
    registerSceneSwitch();
    registerFreeRideController();
    registerHoverParkController();
    registerCareerSummary();
    registerLockedLevelHint();
    registerSettingsPanel();
    // The music types have no register function of their own, so a new field that should be
    // reachable by name has to be added here. The player is registered as well, although
    // MenuMusic::onEnable creates it in code.
    types().add<MenuMusic>("MenuMusic").field("clip", &MenuMusic::clip).field("volume", &MenuMusic::volume);
    types()
        .add<MenuMusicPlayer>("MenuMusicPlayer")
        .field("fadeSeconds", &MenuMusicPlayer::fadeSeconds)
        .field("volume", &MenuMusicPlayer::volume);
    registerLockedPlayLook();
}

} // namespace ws
