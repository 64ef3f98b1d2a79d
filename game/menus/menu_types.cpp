#include "game/menus/menu_types.h"

#include "game/menus/boot_screen.h"
#include "game/menus/career_summary.h"
#include "game/menus/free_ride.h"
#include "game/menus/hover_park.h"
#include "game/menus/level_selection.h"
#include "game/menus/locked_level_hint.h"
#include "game/menus/locked_play_look.h"
#include "game/menus/main_menu.h"
#include "game/menus/panel_switch.h"
#include "game/menus/scene_switch.h"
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
    registerLockedPlayLook();
}

} // namespace ws
